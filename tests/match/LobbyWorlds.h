#pragma once
// Several peers of the one multi-peer harness (support/GameSim.h), each a world running the game
// content from the lobby. Tests press the lobby's buttons by object name and read the
// worlds' objects, preferences, logs and room state.

#include "content/GameContent.h"
#include "match/GameModeHandler.h"
#include "net/server/LocalNetwork.h"
#include "net/client/RoomClient.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/room.h"
#include "platform/ui.h"
#include "support/GameSim.h"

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

/// The lobby suite's helpers on the one multi-peer harness (`sim::GameSim`): peers are added
/// one by one and start in the lobby; tests hold their worlds.
class LobbyWorlds : public sim::GameSim {
 public:
  explicit LobbyWorlds(net::LocalNetworkSettings settings = {}, std::vector<std::string> regions = {"us"})
      : GameSim(HarnessSettings(settings, std::move(regions))) {}

  /// Evaluates `f` with `world` current.
  template <class F>
  static decltype(auto) In(World& world, F&& f) {
    World::Scope scope(world);
    return f();
  }
  using GameSim::In;

  /// Runs until `done` holds (evaluated with no world current) or `maxSeconds` pass.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10) {
    return GameSim::RunUntil(done, maxSeconds);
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
    return RunUntilAll([](int) { return Room::InLobby(); }, maxSeconds);
  }

 private:
  static sim::GameSimSettings HarnessSettings(const net::LocalNetworkSettings& network,
                                              std::vector<std::string> regions) {
    sim::GameSimSettings g;
    g.peers = 0;
    g.seed = network.seed;
    g.link = network.link;
    g.connectionTimeout = network.connectionTimeout;
    g.serverRegions = std::move(regions);
    g.startScene = "MainScene";
    return g;
  }
};

}  // namespace scramble::testing
