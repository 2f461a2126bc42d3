#pragma once
/// The room service as the game sees it: regions, the lobby, rooms with properties, players
/// with join numbers and properties, the master client, the shared server time, networked
/// objects with views, RPCs and the state stream, and the notifications that follow every
/// request.
///
/// `Room` reaches the room client of the current world (one client per world). Requests return
/// at once; their outcome arrives later as a notification (`RoomCallbacks`), delivered between
/// frames to every enabled component of the world's loaded scenes that implements it. Nothing
/// here blocks or throws: a request that cannot be made now is refused with a developer-log line
/// and `false`.
///
/// Players are `PlayerHandle`s: the actor number the room gave the player, which is also its
/// join number (ascending in the order players joined). A handle stays valid as a key after the
/// player left; the queries then answer as for a player no longer in the room.

#include "platform/engine.h"
#include "platform/value.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scramble {

/// Who receives an RPC.
enum class RpcTarget : std::uint8_t {
  All = 0,           ///< every peer; the sender runs it at once, locally, before it is sent
  AllViaServer = 1,  ///< every peer, the sender included, in the order the server relays them
  AllBuffered = 2,   ///< as All, and kept by the room for players who join later
};

/// Why the connection ended.
enum class DisconnectCause : std::uint8_t {
  None = 0,
  ClientDisconnect,       ///< this peer asked for it
  ConnectFailed,          ///< the server could not be reached
  InvalidRegion,          ///< no server for the region
  ServerTimeout,          ///< the server stopped answering
  DisconnectByServer,     ///< the server closed the connection (shutdown, kicked)
  ProtocolViolation,      ///< the server refused what this peer sent and closed the connection
};
std::string_view DisconnectCauseName(DisconnectCause cause);

enum class ClientState : std::uint8_t {
  Disconnected,
  Connecting,
  ConnectedToMaster,  ///< connected, outside the lobby and any room
  JoiningLobby,
  JoinedLobby,
  Joining,            ///< a join or create request is on its way
  Joined,             ///< in a room
  Leaving,
  Disconnecting,
};

/// The room service's stored connection settings (as deployed with the game).
struct AppSettings {
  std::string appId;        ///< which application's rooms to see
  std::string appVersion;   ///< peers of different versions never meet
  std::string fixedRegion;  ///< region code to connect to ("us", "eu", "asia")
  /// Seconds a join or a creation waits for its room before it fails as a refused one does
  /// (with the timeout code); a room that arrives later is left at once.
  double joinTimeout = 20;
};

/// Options of a room being created; every other option is the service's default (a player who
/// leaves has its networked objects removed on every peer).
/// The codes the failure notifications carry (OnJoinRandomFailed, OnCreateRoomFailed,
/// OnJoinRoomFailed) that the game tells apart.
struct RoomErrorCode {
  static constexpr int kRateLimited = 1011;
  static constexpr int kRoomNameTaken = 1008;
  static constexpr int kServerFull = 1013;
  static constexpr int kRoomClosed = 1014;
  static constexpr int kNoSuchRoom = 1016;
};

struct RoomOptions {
  bool isOpen = true;     ///< can be joined
  bool isVisible = true;  ///< listed for random joins
  int maxPlayers = 0;     ///< 0: the service's limit
  Table customRoomProperties;
};

/// The values written to and read from a view's state stream, in order.
class NetStream {
 public:
  explicit NetStream(bool writing) : writing_(writing) {}
  bool isWriting() const { return writing_; }
  bool isReading() const { return !writing_; }

  /// Appends a value (writing).
  void SendNext(Value value) { values_.push_back(std::move(value)); }
  /// Appends an angle in degrees (writing). It travels as a 65536th of a turn (within 0.003° of
  /// what was written) and reads as a float, wrapped into [0, 360): 359.999 and -0.001 arrive
  /// as 0 and 359.999.
  void SendNextAngle(float degrees) {
    angles_.push_back(values_.size());
    values_.emplace_back(degrees);
  }
  /// The next value (reading); a Null value once the message is used up.
  Value ReceiveNext() { return next_ < values_.size() ? values_[next_++] : Value(); }
  /// The next value if it is exactly a T (and then consumes it); nothing otherwise.
  template <class T>
  std::optional<T> ReceiveNext() {
    if (next_ >= values_.size()) return std::nullopt;
    std::optional<T> v = values_[next_].Get<T>();
    if (v) ++next_;
    return v;
  }
  /// The next value if it is a finite float, as an angle in degrees wrapped into [0, 360) (and
  /// then consumes it); nothing otherwise.
  std::optional<float> ReceiveNextAngle() {
    if (next_ >= values_.size()) return std::nullopt;
    std::optional<float> v = values_[next_].Get<float>();
    if (!v || !std::isfinite(*v)) return std::nullopt;
    ++next_;
    float wrapped = std::fmod(*v, 360.0f);
    if (wrapped < 0) wrapped += 360.0f;
    return wrapped < 360.0f ? wrapped : 0.0f;
  }
  std::size_t remaining() const { return values_.size() - next_; }
  const ValueList& values() const { return values_; }
  /// Where the values written with SendNextAngle are in `values()`, ascending.
  const std::vector<std::size_t>& angles() const { return angles_; }
  /// For the room client: a stream to read.
  static NetStream ForReading(ValueList values) {
    NetStream s(false);
    s.values_ = std::move(values);
    return s;
  }
  /// For the room client: the values' storage back, for the next stream it reads.
  ValueList TakeValues() && { return std::move(values_); }

 private:
  bool writing_;
  ValueList values_;
  std::vector<std::size_t> angles_;
  std::size_t next_ = 0;
};

/// When and from whom a state-stream message came.
struct StreamInfo {
  PlayerHandle sender;
  double serverTime = 0;  ///< server time at which the owner wrote it
};

/// A component whose state travels on its object's view. The owner's copy is asked to write
/// at the serialization rate; every other copy reads each message, in the order written.
class NetObserved {
 public:
  virtual ~NetObserved() = default;
  virtual void OnSerializeView(NetStream& stream, const StreamInfo& info) = 0;
};

/// The view of an object: its RPC and state-stream channel. A networked object's view is made
/// with it and belongs to its creator; a scene view has a number fixed in the scene (1 to 999)
/// and belongs to the master client.
class NetView : public Component {
 public:
  int viewID() const { return viewId_; }
  /// Sets a scene view's number (content and scene code only, before the first frame).
  void SetViewID(int id);
  bool isSceneView() const { return viewId_ > 0 && viewId_ < kFirstNetworkedView; }
  /// The owner: the creator of a networked object; the master client for a scene view.
  PlayerHandle owner() const;
  /// Whether this peer owns the view.
  bool isMine() const;

  /// Calls the rpc method `method` on every component of this object that has one, on the
  /// peers that `target` names. Arguments are checked by the receivers' method tables. Only
  /// the view's owner may call on a networked object's view; the server refuses the others.
  void RPC(std::string_view method, RpcTarget target, ValueList args = {});

  /// Serialization rate: state-stream writes per second (the service default is 10).
  static constexpr int kDefaultSendRate = 10;
  static constexpr int kFirstNetworkedView = 1000;

 private:
  friend struct NetViewAccess;  // the room client: a networked object's number and creator
  void AssignNetworked(int viewId, PlayerHandle creator);
  void OnDestroy() override;
  void Start() override;

  int viewId_ = 0;
  PlayerHandle creator_;
  bool registered_ = false;
};

/// Notifications of the room service. A component that derives from this as well as from
/// Component gets them while it is enabled and its object active.
class RoomCallbacks {
 public:
  virtual ~RoomCallbacks() = default;
  /// Connected to the region's server and ready for the lobby.
  virtual void OnConnectedToMaster() {}
  /// The connection ended (or could not be made).
  virtual void OnDisconnected(DisconnectCause) {}
  /// The server refused a request: the reason, for the log.
  virtual void OnErrorInfo(const std::string& /*message*/) {}
  virtual void OnJoinedLobby() {}
  virtual void OnLeftLobby() {}
  /// This peer entered a room (also right after creating one).
  virtual void OnJoinedRoom() {}
  virtual void OnLeftRoom() {}
  /// No open, visible room with space was found.
  virtual void OnJoinRandomFailed(int /*code*/, const std::string& /*message*/) {}
  virtual void OnCreatedRoom() {}
  virtual void OnCreateRoomFailed(int /*code*/, const std::string& /*message*/) {}
  /// A join by name failed: no room of that name, its match started, it is full, or too many tries.
  virtual void OnJoinRoomFailed(int /*code*/, const std::string& /*message*/) {}
  virtual void OnPlayerEnteredRoom(PlayerHandle) {}
  virtual void OnPlayerLeftRoom(PlayerHandle) {}
  virtual void OnMasterClientSwitched(PlayerHandle /*newMaster*/) {}
  /// The service marked a player inactive (its connection fell silent) or active again. Every
  /// peer, the player's own included, gets each change at the same place in the server's order
  /// of relayed calls and room events, so what `IsInactive` reads when an `AllViaServer` call
  /// arrives is the same on every peer.
  virtual void OnPlayerInactiveChanged(PlayerHandle, bool /*inactive*/) {}
  /// The server changed the room's open and visible flags (the writer's own change included,
  /// when the server applied it). Every peer gets it at the same place in the room's traffic:
  /// the players in the room at that moment are the same on every peer.
  virtual void OnRoomFlagsUpdate(bool /*open*/, bool /*visible*/) {}
  /// Room properties changed (the changed keys; a Null value is a removed key).
  virtual void OnRoomPropertiesUpdate(const Table& /*changed*/) {}
  virtual void OnPlayerPropertiesUpdate(PlayerHandle, const Table& /*changed*/) {}
};

/// The room client of the current world.
struct Room {
  // --- connection --------------------------------------------------------------------------
  /// The connection settings stored with the game (a copy the caller may change).
  static AppSettings StoredSettings();
  /// The user id sent with the connection for authentication.
  static void SetAuthUserId(std::string userId);
  /// Connects to `settings.fixedRegion`. OnConnectedToMaster or OnDisconnected follows.
  static bool ConnectUsingSettings(const AppSettings& settings);
  static void Disconnect();
  static ClientState State();
  static bool IsConnected();  ///< connected to a server, in or out of the lobby or a room
  static bool IsConnectedAndReady();
  static bool InLobby();
  static bool InRoom();
  /// The region code of the connection followed by a two-character suffix ("us/*"); "" when
  /// not connected.
  static std::string CloudRegion();

  // --- lobby and rooms ---------------------------------------------------------------------
  static bool JoinLobby();
  /// Joins an open, visible room with space, the oldest first. OnJoinedRoom or
  /// OnJoinRandomFailed follows.
  static bool JoinRandomRoom();
  /// OnCreatedRoom and OnJoinedRoom, or OnCreateRoomFailed, follow.
  static bool CreateRoom(std::string_view name, const RoomOptions& options);
  /// Enters the room of that name, visible or not (the way into a hidden room): OnJoinedRoom, or
  /// OnJoinRoomFailed, follows.
  static bool JoinRoom(std::string_view name);
  /// Back outside any room: OnLeftRoom, then OnConnectedToMaster once the peer is ready again.
  static bool LeaveRoom();

  // --- the current room (readable while in a room) -------------------------------------------
  static std::string RoomName();
  static int PlayerCount();
  static int MaxPlayers();
  static bool IsOpen();
  static bool IsVisible();
  /// Any player may close or hide the room; only the master client opens or shows it. The
  /// writer sees the change at once, every peer (the writer again) when the server's change
  /// reaches it (OnRoomFlagsUpdate). A change that changes nothing is not sent.
  static void SetOpen(bool open);
  static void SetVisible(bool visible);
  static const Table& RoomProperties();
  static const Value* GetRoomProperty(std::string_view key);
  /// Master client only. Null values remove keys.
  static void SetRoomProperties(const Table& changes);

  // --- players -----------------------------------------------------------------------------
  static PlayerHandle LocalPlayer();
  /// The room's players, ascending by join number; a player who left is not in it.
  static std::vector<PlayerHandle> PlayerList();
  static bool IsInRoom(PlayerHandle player);
  /// Whether the service has lost the player's connection but not yet removed the player: its
  /// link has been silent for several seconds (a working link is never marked). Changes arrive
  /// in the server's order (OnPlayerInactiveChanged).
  static bool IsInactive(PlayerHandle player);
  static std::string Nickname(PlayerHandle player);
  static std::string LocalNickname();
  /// Sent to the other peers with the player (in a room: at once; else on joining).
  static void SetLocalNickname(std::string nickname);
  static const Table& PlayerProperties(PlayerHandle player);
  static const Value* GetPlayerProperty(PlayerHandle player, std::string_view key);
  /// Sets properties of the local player; every peer (this one at once) sees them.
  static void SetLocalPlayerProperties(const Table& changes);

  // --- master client -----------------------------------------------------------------------
  static bool IsMasterClient();
  static PlayerHandle MasterClient();
  /// Hands the master role to `player`; only the master client may. The change reaches every
  /// peer (this one included) through the server.
  static bool SetMasterClient(PlayerHandle player);

  // --- time and scenes ---------------------------------------------------------------------
  /// The server's clock in seconds, as estimated on this peer from round trips.
  static double Time();
  /// Loads a scene and holds incoming RPCs and property changes from this call until the new
  /// scene has loaded; they are then delivered in order to the new scene's receivers.
  static void LoadLevel(std::string_view sceneName);

  // --- networked objects ---------------------------------------------------------------------
  /// Creates the template at `resourcePath` on every peer, with a view owned by this peer.
  /// Returns the local copy, or nullptr (logged) when not in a room or the path is unknown.
  static Object* Instantiate(std::string_view resourcePath, const Vector3& position,
                             const Quaternion& rotation);
  /// Destroys a networked object on every peer; only its owner may.
  static void Destroy(Object& object);
  /// Destroys every networked object of the room on every peer; master client only.
  static void DestroyAll();
  /// State-stream writes per second of every view of this peer.
  static int SerializationRate();
  static void SetSerializationRate(int perSecond);
};

}  // namespace scramble
