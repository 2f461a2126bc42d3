#pragma once
// Several worlds (peers) on one simulated network, stepped in lockstep, with a small content of
// scenes and templates whose components record what the room service delivers to them.

#include "net/server/LocalNetwork.h"
#include "net/client/RoomClient.h"
#include "platform/engine.h"
#include "platform/room.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scramble::net::testing {

/// Writes every notification it gets to its journal ("JoinedRoom", "PlayerLeft 2", ...).
class Listener : public Component, public RoomCallbacks {
 public:
  std::vector<std::string> journal;
  std::function<void(int, const std::string&)> onJoinRandomFailed;
  std::function<void()> onJoinedRoom;

  void OnConnectedToMaster() override { Note("ConnectedToMaster"); }
  void OnDisconnected(DisconnectCause cause) override {
    Note("Disconnected " + std::string(DisconnectCauseName(cause)));
  }
  void OnErrorInfo(const std::string& message) override { Note("ErrorInfo " + message); }
  void OnJoinedLobby() override { Note("JoinedLobby"); }
  void OnLeftLobby() override { Note("LeftLobby"); }
  void OnJoinedRoom() override {
    Note("JoinedRoom");
    if (onJoinedRoom) onJoinedRoom();
  }
  void OnLeftRoom() override { Note("LeftRoom"); }
  void OnJoinRandomFailed(int code, const std::string& message) override {
    Note("JoinRandomFailed");
    if (onJoinRandomFailed) onJoinRandomFailed(code, message);
  }
  void OnCreatedRoom() override { Note("CreatedRoom"); }
  void OnCreateRoomFailed(int, const std::string&) override { Note("CreateRoomFailed"); }
  void OnPlayerEnteredRoom(PlayerHandle p) override { Note("PlayerEntered " + std::to_string(p.actorNumber)); }
  void OnPlayerLeftRoom(PlayerHandle p) override { Note("PlayerLeft " + std::to_string(p.actorNumber)); }
  void OnMasterClientSwitched(PlayerHandle p) override { Note("MasterSwitched " + std::to_string(p.actorNumber)); }
  void OnPlayerInactiveChanged(PlayerHandle p, bool inactive) override {
    Note((inactive ? "Inactive " : "Active ") + std::to_string(p.actorNumber));
  }
  void OnRoomFlagsUpdate(bool open, bool visible) override {
    Note(std::string("RoomFlags") + (open ? " open" : " closed") + (visible ? " visible" : " hidden"));
  }
  void OnRoomPropertiesUpdate(const Table& changed) override {
    std::string keys;
    for (auto& [k, v] : changed) keys += " " + k;
    Note("RoomProperties" + keys);
  }
  void OnPlayerPropertiesUpdate(PlayerHandle p, const Table& changed) override {
    std::string keys;
    for (auto& [k, v] : changed) keys += " " + k;
    Note("PlayerProperties " + std::to_string(p.actorNumber) + keys);
  }
  bool Saw(const std::string& entry) const {
    return std::find(journal.begin(), journal.end(), entry) != journal.end();
  }

 private:
  void Note(std::string s) { journal.push_back(std::move(s)); }
};

/// Receives RPCs on its object's view and records them as "name:arg@sender".
class Receiver : public Component {
 public:
  std::vector<std::string> calls;
  std::function<void(const std::string&)> onCall;

  void Finish(std::int32_t n, const CallInfo& info) { Record("Finish:" + std::to_string(n), info); }
  void Chat(std::string text, const CallInfo& info) { Record("Chat:" + text, info); }
  void Go(const CallInfo& info) { Record("Go", info); }
  const MethodTable* Methods() const override {
    static const MethodTable table = MethodTable::Of<Receiver>()
                                         .Rpc("Finish", &Receiver::Finish)
                                         .Rpc("Chat", &Receiver::Chat)
                                         .Rpc("Go", &Receiver::Go);
    return &table;
  }

 private:
  void Record(std::string call, const CallInfo& info) {
    calls.push_back(call + "@" + std::to_string(info.sender.actorNumber));
    if (onCall) onCall(call);
  }
};

/// Streams one float: the owner writes `value`, the others record what they read.
class Streamer : public Component, public NetObserved {
 public:
  float value = 0;
  std::vector<float> read;
  bool mineAtAwake = false;
  int ownerAtAwake = -1;
  void Awake() override {
    if (auto* v = GetComponent<NetView>()) {
      mineAtAwake = v->isMine();
      ownerAtAwake = v->owner().actorNumber;
    }
  }
  void OnSerializeView(NetStream& stream, const StreamInfo&) override {
    if (stream.isWriting()) {
      stream.SendNext(Value(value));
    } else if (auto v = stream.ReceiveNext<float>()) {
      read.push_back(*v);
    }
  }
};

/// Peers on one LocalNetwork with region "us". Scenes: "Lobby" (a listener), "Game" (a
/// listener and a receiver on scene view 5). Template "Avatar": a view, a receiver, a streamer.
class Peers : public ::testing::Test {
 protected:
  explicit Peers(LocalNetworkSettings settings = DefaultNetwork()) : network(settings) {
    network.AddRegion("us");
    auto c = std::make_shared<Content>();
    c->AddScene("Lobby", [] { Object::Create("listener").AddComponent<Listener>(); });
    c->AddScene("Game", [] {
      Object::Create("listener").AddComponent<Listener>();
      Object& round = Object::Create("round");
      round.AddComponent<NetView>().SetViewID(5);
      round.AddComponent<Receiver>();
    });
    c->AddTemplate("Avatar", Template("Avatar", [](Object& root) {
                     root.AddComponent<NetView>();
                     root.AddComponent<Receiver>();
                     root.AddComponent<Streamer>();
                   }));
    content = c;
  }

  static LocalNetworkSettings DefaultNetwork() {
    LocalNetworkSettings s;
    s.link.latency = 0.03;
    return s;
  }

  /// A new peer in the "Lobby" scene (stepped once so the scene is built).
  World& AddPeer(const std::string& name) {
    WorldSettings s;
    s.name = name;
    s.seed = worlds.size() + 1;
    s.content = content;
    auto w = std::make_unique<World>(std::move(s));
    w->Service<RoomClient>().SetConnector(std::shared_ptr<ClientConnector>(&network, [](ClientConnector*) {}));
    w->LoadScene("Lobby");
    w->Step(0);
    worlds.push_back(std::move(w));
    return *worlds.back();
  }

  /// Runs `f` with `w` current.
  template <class F>
  auto In(World& w, F f) {
    World::Scope scope(w);
    return f();
  }

  /// One lockstep frame of every (not frozen) peer.
  void Frame(float dt = 1.0f / 60) {
    for (auto& w : worlds) {
      if (std::find(frozen.begin(), frozen.end(), w.get()) == frozen.end()) w->Step(dt);
    }
  }
  void RunFor(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60) Frame();
  }
  bool RunUntil(const std::function<bool()>& done, double seconds = 5) {
    for (double t = 0; t < seconds; t += 1.0 / 60) {
      if (done()) return true;
      Frame();
    }
    return done();
  }

  Listener& ListenerOf(World& w) {
    return *In(w, [] { return FindObjectOfType<Listener>(); });
  }
  std::vector<std::string>& Journal(World& w) { return ListenerOf(w).journal; }

  /// Connects a peer and waits for the master server.
  void Connect(World& w) {
    In(w, [] { return Room::ConnectUsingSettings(Room::StoredSettings()); });
    ASSERT_TRUE(RunUntil([&] { return In(w, [] { return Room::IsConnectedAndReady(); }); }));
  }
  /// Connects and creates a room of its own.
  void CreateRoom(World& w, const std::string& name, RoomOptions options = {}) {
    Connect(w);
    In(w, [&] { return Room::CreateRoom(name, options); });
    ASSERT_TRUE(RunUntil([&] { return In(w, [] { return Room::InRoom(); }); }));
  }
  /// Connects and joins a room by random join.
  void JoinRoom(World& w) {
    Connect(w);
    In(w, [] { return Room::JoinRandomRoom(); });
    ASSERT_TRUE(RunUntil([&] { return In(w, [] { return Room::InRoom(); }); }));
  }

  LocalNetwork network;
  std::shared_ptr<const Content> content;
  std::vector<std::unique_ptr<World>> worlds;
  std::vector<World*> frozen;
};

}  // namespace scramble::net::testing
