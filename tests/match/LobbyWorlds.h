#pragma once
// Several peers, each a world running the game content from the lobby, on one in-process room
// service, stepped in lockstep. Tests press the lobby's buttons by object name and read the
// worlds' objects, preferences, logs and room state.

#include "content/GameContent.h"
#include "match/GameModeHandler.h"
#include "net/LocalNetwork.h"
#include "net/RoomClient.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/room.h"
#include "platform/ui.h"
#include "runtime/drivers/LockstepDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scramble::testing {

/// A map template whose root carries a `GameModeHandler` of the given type.
inline Template MapTemplate(std::string name, std::string mapType) {
  return Template(name, [name, mapType](Object& root) {
    GameModeHandler& handler = root.AddComponent<GameModeHandler>();
    handler.MapName = name;
    handler.MapType = mapType;
  });
}

class LobbyWorlds {
 public:
  explicit LobbyWorlds(net::LocalNetworkSettings settings = {}, std::vector<std::string> regions = {"us"})
      : network_(std::make_shared<net::LocalNetwork>(settings)), content_(content::MakeGameContent()) {
    for (const std::string& region : regions) network_->AddRegion(region);
    driver_.AddBeforeFrame([net = network_](double time) { net->AdvanceTo(time); });
  }

  /// A new peer with its own seed; `before` runs in the world before the lobby loads (to set
  /// preferences as a device would hold them). The lobby loads in the first frame.
  World& AddPeer(const std::function<void()>& before = {}) {
    WorldSettings s;
    s.name = "peer" + std::to_string(worlds_.size() + 1);
    s.seed = 1000 + worlds_.size() * 7919;
    s.content = content_;
    worlds_.push_back(std::make_unique<World>(std::move(s)));
    World& world = *worlds_.back();
    World::Scope scope(world);
    auto& client = world.Service<net::RoomClient>();
    client.SetConnector(network_);
    client.SetStoredSettings(AppSettings{"scramble", "test", "us"});
    if (before) before();
    world.LoadScene("MainScene");
    driver_.Add(world);
    return world;
  }

  World& peer(std::size_t i) { return *worlds_.at(i); }
  std::size_t size() const { return worlds_.size(); }
  net::LocalNetwork& network() { return *network_; }
  LockstepDriver& driver() { return driver_; }
  double time() const { return driver_.time(); }

  void RunFor(double seconds) { driver_.RunFor(seconds); }
  /// Runs until `done` holds (evaluated with no world current) or `maxSeconds` pass.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10) {
    return driver_.RunUntil(done, maxSeconds);
  }
  /// Evaluates `f` with `world` current.
  template <class F>
  static auto In(World& world, F&& f) {
    World::Scope scope(world);
    return f();
  }

  /// Clicks the button object `name` of `world` as the player would; false if it is not shown
  /// or not interactable.
  static bool Click(World& world, std::string_view name) {
    return In(world, [&] {
      Object* object = Object::Find(name);
      Button* button = object ? object->GetComponent<Button>() : nullptr;
      return button && button->Click();
    });
  }
  /// Types `text` into the shown input field object `name` as the player would (replacing what
  /// it held); false if it is not shown.
  static bool Type(World& world, std::string_view name, std::string_view text) {
    return In(world, [&] {
      Object* object = Object::Find(name);
      InputField* field = object ? object->GetComponent<InputField>() : nullptr;
      if (!field || !field->IsInteractable()) return false;
      field->Select();
      while (!field->text().empty()) field->Backspace();
      field->Type(text);
      field->DeactivateInputField();
      return true;
    });
  }
  /// The text of the label object `name` ("" when not shown).
  static std::string Label(World& world, std::string_view name) {
    return In(world, [&] {
      Object* object = Object::Find(name);
      Text* text = object ? object->GetComponent<Text>() : nullptr;
      return text ? text->text : std::string();
    });
  }
  /// Whether the object `name` is shown.
  static bool Shown(World& world, std::string_view name) {
    return In(world, [&] { return Object::Find(name) != nullptr; });
  }

  static std::string SceneName(World& world) { return world.activeScene().name; }
  static bool InLobby(World& world) { return In(world, [] { return Room::InLobby(); }); }
  static bool InRoom(World& world) { return In(world, [] { return Room::InRoom(); }); }

  /// Runs until every peer is in the lobby.
  bool AllInLobby(double maxSeconds = 5) {
    return RunUntil([this] {
      for (auto& w : worlds_) {
        if (!InLobby(*w)) return false;
      }
      return true;
    }, maxSeconds);
  }

 private:
  std::shared_ptr<net::LocalNetwork> network_;
  std::shared_ptr<const Content> content_;
  std::vector<std::unique_ptr<World>> worlds_;
  LockstepDriver driver_{0.02f};
};

}  // namespace scramble::testing
