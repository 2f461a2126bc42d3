#pragma once
/// `RoomClient`: the room service's client inside one world; what `Room` (platform/room.h) and
/// `NetView` call.
///
/// It lives as a `WorldService` of its world and runs in the world's frame:
///   OnSceneLoaded  ends the hold of a level load;
///   OnDeliver      takes what arrived and delivers it, in arrival order, unless a level load
///                  holds it: the room state changes, the notifications to the components that
///                  implement `RoomCallbacks`, RPCs, networked creations and destructions and the
///                  state stream;
///   OnLateTick     pings, keeps the connection alive and writes the state stream of this
///                  peer's views on the ticks of the server clock (so that a room's updates reach
///                  the server together);
///   OnEndOfFrame   hands what was queued to the network.
/// Requests return at once; what they cause arrives as notifications. A request that cannot be
/// made now (or would break a limit of the protocol) is refused here with a developer-log error
/// and never sent: the server disconnects a client that sends it malformed messages.
///
/// The work is done by its parts, one job each:
///   ClientSession  the connection, liveness, the lobby and room requests and their answers;
///   ClientInbox    the queue of what arrived and the level-load hold;
///   RoomState      the room this peer is in: properties, flags, players, master;
///   ViewRegistry   views, ownership, networked objects, RPCs, delivery of the others' streams;
///   StreamWriter   the state stream of this peer's views.
/// This class builds them, routes each server message to the part that handles it and answers
/// the platform's calls.
///
/// The connection comes from a `ClientConnector` (`LocalNetwork` for simulations and tests, ENet
/// for real peers) set by whoever builds the world. Time is the world's real-time clock unless
/// another is set (`SetClock`).

#include "net/client/ClientInbox.h"
#include "net/client/ClientRoom.h"
#include "net/client/ClientSession.h"
#include "net/client/ClientSupport.h"
#include "net/client/RoomState.h"
#include "net/client/StreamWriter.h"
#include "net/server/Transport.h"
#include "net/client/ViewRegistry.h"
#include "platform/room.h"

#include <memory>
#include <string>
#include <vector>

namespace scramble::net {

class RoomClient : public WorldService, private RoomMembership {
 public:
  explicit RoomClient(World& world);
  ~RoomClient() override;

  /// Where connections come from. Without one, connecting fails with a log line.
  void SetConnector(std::shared_ptr<ClientConnector> connector) { session_.SetConnector(std::move(connector)); }
  void SetStoredSettings(AppSettings settings) { session_.SetStoredSettings(std::move(settings)); }
  const AppSettings& storedSettings() const { return session_.storedSettings(); }

  // --- connection ------------------------------------------------------------------------------
  void SetAuthUserId(std::string userId) { session_.SetAuthUserId(std::move(userId)); }
  const std::string& authUserId() const { return session_.authUserId(); }
  bool ConnectUsingSettings(const AppSettings& settings) { return session_.ConnectUsingSettings(settings); }
  void Disconnect() { session_.Disconnect(); }
  ClientState state() const { return session_.state(); }
  /// Silence from a connected server after which the client ends the connection itself
  /// (cause ServerTimeout). The client sends a keep-alive every second, and the server answers
  /// it whenever it has sent the client nothing else for a moment.
  void SetServerTimeout(double seconds) { session_.SetServerTimeout(seconds); }
  double serverTimeout() const { return session_.serverTimeout(); }
  /// The clock the connection runs on (seconds); by default the world's real-time clock.
  void SetClock(ClientSession::LocalClock clock) { session_.SetClock(std::move(clock)); }
  bool IsConnected() const { return session_.IsConnected(); }
  bool IsConnectedAndReady() const { return session_.IsConnectedAndReady(); }
  std::string CloudRegion() const { return session_.CloudRegion(); }

  // --- lobby and rooms -------------------------------------------------------------------------
  bool JoinLobby() { return session_.JoinLobby(); }
  bool JoinRandomRoom() { return session_.JoinRandomRoom(); }
  bool CreateRoom(std::string_view name, const RoomOptions& options) { return session_.CreateRoom(name, options); }
  bool JoinRoom(std::string_view name) { return session_.JoinRoom(name); }
  bool LeaveRoom() { return session_.LeaveRoom(); }
  bool InRoom() const { return session_.InRoom(); }
  /// The connection was lost and a new one is taking the player's place back; still in the room.
  bool resuming() const { return session_.resuming(); }
  const ClientSession::Redirects& redirects() const { return session_.redirects(); }
  /// The room while in one, else nullptr.
  const ClientRoom* room() const { return room_.room(); }
  void SetOpen(bool open) { room_.SetOpen(open); }
  void SetVisible(bool visible) { room_.SetVisible(visible); }
  void SetRoomProperties(const Table& changes) { room_.SetRoomProperties(changes); }

  // --- players ---------------------------------------------------------------------------------
  PlayerHandle LocalPlayer() const { return room_.LocalPlayer(); }
  std::vector<PlayerHandle> PlayerList() const { return room_.PlayerList(); }
  const ClientPlayer* FindPlayer(PlayerHandle player) const { return room_.FindPlayer(player); }
  const std::string& localNickname() const { return session_.nickname(); }
  void SetLocalNickname(std::string nickname);
  void SetLocalPlayerProperties(const Table& changes) { room_.SetLocalPlayerProperties(changes); }
  bool IsMasterClient() const { return room_.IsMasterClient(); }
  PlayerHandle MasterClient() const { return room_.MasterClient(); }
  bool SetMasterClient(PlayerHandle player) { return room_.SetMasterClient(player); }

  // --- time, scenes ----------------------------------------------------------------------------
  double Time() { return session_.Time(); }
  void LoadLevel(std::string_view sceneName) { inbox_.LoadLevel(sceneName); }
  /// Whether incoming messages are held for a level load.
  bool holding() const { return inbox_.holding(); }

  // --- networked objects and views -------------------------------------------------------------
  Object* Instantiate(std::string_view resourcePath, const Vector3& position, const Quaternion& rotation) {
    return views_.Instantiate(resourcePath, position, rotation);
  }
  void Destroy(Object& object) { views_.Destroy(object); }
  void DestroyAll() { views_.DestroyAll(); }
  int serializationRate() const { return writer_.rate(); }
  void SetSerializationRate(int perSecond) { writer_.SetRate(perSecond); }
  void Rpc(NetView& view, std::string_view method, RpcTarget target, ValueList args) {
    views_.Rpc(view, method, target, std::move(args));
  }
  /// Views register under their number (and leave when destroyed or renumbered).
  void Register(NetView& view) { views_.Register(view); }
  void Unregister(NetView& view) { views_.Unregister(view); }
  NetView* FindView(int viewId) const { return views_.FindView(viewId); }

  // --- WorldService ----------------------------------------------------------------------------
  void OnSceneLoaded(const Scene& scene) override;
  void OnDeliver() override;
  void OnLateTick() override;
  void OnEndOfFrame() override;

 private:
  // RoomMembership
  void OnEnteredRoom(const JoinedRoom& joined) override;
  void OnLeftRoom() override;

  void Deliver(ClientInbox::Incoming& in);
  void Apply(ServerMessage& m);

  ClientInbox inbox_;
  ClientSession session_;
  RoomState room_;
  ViewRegistry views_;
  StreamWriter writer_;
};

}  // namespace scramble::net
