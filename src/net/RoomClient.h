#pragma once
/// `RoomClient`: the room service's client inside one world; what `Room` (platform/room.h)
/// calls.
///
/// It lives as a `WorldService` of its world and runs in the world's frame:
///   OnSceneLoaded  ends the hold of a level load;
///   OnDeliver      polls the connection and delivers what arrived, in arrival order, unless a
///                  level load holds it: the room state changes, the notifications to the
///                  components that implement `RoomCallbacks`, RPCs, networked creations and
///                  destructions and the state stream;
///   OnLateTick     writes the state stream of this peer's views on the ticks of the server
///                  clock (so that a room's updates reach the server together), and pings;
///   OnEndOfFrame   hands what was queued to the network.
/// Requests return at once; what they cause arrives as notifications. A request that cannot be
/// made now (or would break a limit of the protocol) is refused here with a developer-log error
/// and never sent: the server disconnects a client that sends it malformed messages.
///
/// The connection comes from a `ClientConnector` (`LocalNetwork` for simulations and tests, ENet
/// for real peers) set by whoever builds the world. Time is the world's real-time clock.

#include "net/ClientRoom.h"
#include "net/MessageCodec.h"
#include "net/ServerClock.h"
#include "net/Transport.h"
#include "platform/room.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace scramble::net {

class RoomClient : public WorldService {
 public:
  explicit RoomClient(World& world);
  ~RoomClient() override;

  /// Where connections come from. Without one, connecting fails with a log line.
  void SetConnector(std::shared_ptr<ClientConnector> connector);
  void SetStoredSettings(AppSettings settings) { stored_ = std::move(settings); }
  const AppSettings& storedSettings() const { return stored_; }

  // --- connection ------------------------------------------------------------------------------
  void SetAuthUserId(std::string userId) { userId_ = std::move(userId); }
  const std::string& authUserId() const { return userId_; }
  bool ConnectUsingSettings(const AppSettings& settings);
  void Disconnect();
  ClientState state() const { return state_; }
  /// Silence from a connected server after which the client ends the connection itself
  /// (cause ServerTimeout). The client sends a keep-alive every second, and the server answers
  /// it whenever it has sent the client nothing else for a moment.
  void SetServerTimeout(double seconds) { serverTimeout_ = seconds; }
  double serverTimeout() const { return serverTimeout_; }
  bool IsConnected() const;
  bool IsConnectedAndReady() const;
  std::string CloudRegion() const;

  // --- lobby and rooms -------------------------------------------------------------------------
  bool JoinLobby();
  bool JoinRandomRoom();
  bool CreateRoom(std::string_view name, const RoomOptions& options);
  bool LeaveRoom();
  bool InRoom() const { return state_ == ClientState::Joined; }
  /// The room while in one, else nullptr.
  const ClientRoom* room() const { return InRoom() ? &room_ : nullptr; }
  void SetOpen(bool open);
  void SetVisible(bool visible);
  void SetRoomProperties(const Table& changes);

  // --- players ---------------------------------------------------------------------------------
  PlayerHandle LocalPlayer() const;
  std::vector<PlayerHandle> PlayerList() const;
  const ClientPlayer* FindPlayer(PlayerHandle player) const;
  const std::string& localNickname() const { return nickname_; }
  void SetLocalNickname(std::string nickname);
  void SetLocalPlayerProperties(const Table& changes);
  bool IsMasterClient() const;
  PlayerHandle MasterClient() const;
  bool SetMasterClient(PlayerHandle player);

  // --- time, scenes ----------------------------------------------------------------------------
  double Time();
  void LoadLevel(std::string_view sceneName);
  /// Whether incoming messages are held for a level load.
  bool holding() const { return held_; }

  // --- networked objects and views -------------------------------------------------------------
  Object* Instantiate(std::string_view resourcePath, const Vector3& position, const Quaternion& rotation);
  void Destroy(Object& object);
  void DestroyAll();
  int serializationRate() const { return sendRate_; }
  void SetSerializationRate(int perSecond);
  void Rpc(NetView& view, std::string_view method, RpcTarget target, ValueList args);
  /// Views register under their number (and leave when destroyed or renumbered).
  void Register(NetView& view);
  void Unregister(NetView& view);
  NetView* FindView(int viewId) const;

  // --- WorldService ----------------------------------------------------------------------------
  void OnSceneLoaded(const Scene& scene) override;
  void OnDeliver() override;
  void OnLateTick() override;
  void OnEndOfFrame() override;

 private:
  struct TransportClosed {
    Reason reason;
  };
  using Notice = std::function<void()>;
  using Incoming = std::variant<ServerMessage, TransportClosed, Notice>;

  double LocalTime() const;
  void Poll();
  void Drain();
  void Apply(ServerMessage& m);
  void Apply(const TransportClosed& closed);
  void Queue(Notice notice) { pending_.emplace_back(std::move(notice)); }
  template <class F>
  void Notify(F&& call);

  // handlers
  void On(Welcome& m);
  void On(JoinedLobby& m);
  void On(JoinRandomFailed& m);
  void On(RoomCreated& m);
  void On(CreateRoomFailed& m);
  void On(JoinedRoom& m);
  void On(LeftRoom& m);
  void On(PlayerEntered& m);
  void On(PlayerLeft& m);
  void On(PlayerInactive& m);
  void On(MasterSwitched& m);
  void On(RoomPropertiesChanged& m);
  void On(RoomFlagsChanged& m);
  void On(PlayerPropertiesChanged& m);
  void On(NicknameChanged& m);
  void On(RpcRelay& m);
  void On(InstantiateRelay& m);
  void On(DestroyRelay& m);
  void On(DestroyAllRelay& m);
  void On(StreamBatch& m);
  void On(Refusal& m);
  void On(TimeReply& m);
  void On(KeepAliveReply&) {}

  // helpers
  bool Send(const ClientMessage& m, Channel channel = Channel::Reliable);
  std::optional<Bytes> Prepare(const ClientMessage& m);
  bool Require(bool condition, std::string_view operation, std::string_view why);
  void EndConnection(DisconnectCause cause);
  Object* Create(const Template& templ, int viewId, PlayerHandle owner, const Vector3& position,
                 const Quaternion& rotation);
  void DestroyNetworked(const std::function<bool(const NetView&)>& which);
  void DeliverRpc(NetView& view, const std::string& method, const ValueList& args, const CallInfo& info);
  void WriteStream();
  void Error(std::string text);
  void Info(std::string text);

  World& world_;
  std::shared_ptr<ClientConnector> connector_;
  std::unique_ptr<ClientConnection> connection_;
  AppSettings stored_;
  AppSettings current_;
  std::string userId_;
  std::string nickname_;
  std::string helloNickname_;  // the nickname that the Hello of this connection carried
  std::string region_;
  ClientState state_ = ClientState::Disconnected;
  ClientState beforeJoin_ = ClientState::ConnectedToMaster;
  double connectStarted_ = 0;
  bool created_ = false;
  bool expelled_ = false;  // the server refused us for misbehaviour: the end follows
  ClientRoom room_;
  ServerClock clock_;
  double nextPing_ = 0;
  double nextKeepAlive_ = 0;
  double lastHeard_ = 0;       // when the transport last reported anything
  double serverTimeout_ = 6;
  bool held_ = false;
  std::deque<Incoming> pending_;
  std::vector<TransportEvent> events_;
  std::map<int, Ref<NetView>> views_;
  int nextView_ = 0;
  int sendRate_ = NetView::kDefaultSendRate;
  long long lastStreamTick_ = -1;
};

}  // namespace scramble::net
