#pragma once
/// Every message between a room client and the room server, as plain structs.
///
/// Each struct carries its message code (`kOp`) and one `Fields` function that lists its fields
/// in wire order; the same function drives encoding and decoding (MessageCodec.h), so the two
/// cannot drift apart. The byte layout is written down in PROTOCOL.md next to this file.

#include "net/wire/Reason.h"
#include "net/wire/WireValue.h"
#include "platform/value.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace scramble::net {

inline constexpr std::uint32_t kProtocolVersion = 6;

/// The number of a view: the RPC and stream channel of one object.
using ViewId = std::int32_t;
/// Views 1 .. kSceneViewLimit-1 are scene views: fixed in a scene, owned by the master client.
/// Networked objects' views are numbered in blocks of kViewsPerActor: block n holds the views
/// of the objects that the player with join number n creates. The creator picks the number
/// itself, so a new object can carry RPCs before the server has seen it, and the server checks
/// that the number lies in the sender's own block.
inline constexpr ViewId kSceneViewLimit = 1000;
inline constexpr ViewId kViewsPerActor = 100000;
inline constexpr std::int32_t kMaxActorNumber = 21000;  ///< keeps every view number in an int32
constexpr bool IsSceneView(ViewId v) { return v >= 1 && v < kSceneViewLimit; }
constexpr bool IsNetworkedView(ViewId v) {
  return v > kViewsPerActor && v / kViewsPerActor <= kMaxActorNumber && v % kViewsPerActor != 0;
}
/// The join number of the player that owns a networked view's block (0 for scene views).
constexpr std::int32_t ViewBlockOwner(ViewId v) { return v / kViewsPerActor; }

enum class RpcKind : std::uint8_t {
  All = 0,           ///< the sender runs it at once; the server relays to the others
  AllViaServer = 1,  ///< the server relays to everyone, sender included, in one order
  AllBuffered = 2,   ///< as All, and cached for later joiners until the sender leaves
};
inline constexpr std::uint8_t kRpcKindCount = 3;

/// Largest message a client may send; a larger one is a protocol violation.
inline constexpr std::uint32_t kMaxClientMessageBytes = 16 * 1024;
/// Largest message a server sends (a room snapshot with every player's properties).
inline constexpr std::uint32_t kMaxServerMessageBytes = 1024 * 1024;
inline constexpr std::uint32_t kMaxNicknameBytes = 64;
inline constexpr std::uint32_t kMaxUserIdBytes = 128;
inline constexpr std::uint32_t kMaxRoomNameBytes = 128;
inline constexpr std::uint32_t kMaxRegionBytes = 32;
inline constexpr std::uint32_t kMaxMethodBytes = 128;
inline constexpr std::uint32_t kMaxPathBytes = 256;
inline constexpr std::uint32_t kMaxTextBytes = 1024;
inline constexpr std::uint32_t kMaxRemovedKeys = 256;
inline constexpr std::uint32_t kMaxStreamEntries = 512;
inline constexpr std::uint32_t kMaxRoomPlayers = 255;
inline constexpr std::uint32_t kMaxVersionBytes = 32;
/// A redirect's host name and its seat token (hex text).
inline constexpr std::uint32_t kMaxHostBytes = 256;
inline constexpr std::uint32_t kMaxTokenBytes = 64;
/// Rooms in one room list answer.
inline constexpr std::uint32_t kMaxListedRooms = 256;
/// Encoded size limits of value lists: RPC arguments and one view's state-stream entry.
inline constexpr std::uint32_t kMaxRpcArgsBytes = 8 * 1024;
inline constexpr std::uint32_t kMaxStreamEntryBytes = 1024;

enum class Op : std::uint8_t {
  // client -> server
  Hello = 1,
  JoinLobby = 2,
  JoinRandom = 3,
  CreateRoom = 4,
  LeaveRoom = 5,
  SetPlayerProperties = 6,
  SetRoomProperties = 7,
  SetRoomFlags = 8,
  SetNickname = 9,
  SetMaster = 10,
  RpcRequest = 11,
  InstantiateRequest = 12,
  DestroyRequest = 13,
  DestroyAllRequest = 14,
  StreamUpdate = 15,
  TimeRequest = 16,
  KeepAlive = 17,
  ListRooms = 18,
  JoinRoom = 19,
  // server -> client
  Welcome = 64,
  JoinedLobby = 65,
  JoinRandomFailed = 66,
  RoomCreated = 67,
  CreateRoomFailed = 68,
  JoinedRoom = 69,
  LeftRoom = 70,
  PlayerEntered = 71,
  PlayerLeft = 72,
  PlayerInactive = 73,
  MasterSwitched = 74,
  RoomPropertiesChanged = 75,
  RoomFlagsChanged = 76,
  PlayerPropertiesChanged = 77,
  NicknameChanged = 78,
  RpcRelay = 79,
  InstantiateRelay = 80,
  DestroyRelay = 81,
  DestroyAllRelay = 82,
  StreamBatch = 83,
  Refusal = 84,
  TimeReply = 85,
  KeepAliveReply = 86,
  Redirect = 87,
  RoomList = 88,
  JoinRoomFailed = 89,
};

// ---- client -> server -------------------------------------------------------------------

/// The first message of a connection. Players only meet players of the same `appVersion`.
/// A client that follows a `Redirect` sends the token it was given; it holds the seat or the
/// room name that the redirect reserved for it.
struct Hello {
  static constexpr Op kOp = Op::Hello;
  std::uint32_t version = kProtocolVersion;
  std::string appVersion;
  std::string userId;
  std::string nickname;
  std::string redirectToken{};  ///< empty: a fresh connection
  /// A client whose connection ended while it was in a room takes its place back: the token
  /// its last `Welcome` gave, the room and join number it had, and how many reliable messages
  /// it got from the server since that first Welcome (the server sends the ones after them).
  std::string resumeToken{};  ///< empty: no resume
  std::string resumeRoom{};
  std::int32_t resumeActor = 0;
  std::uint32_t resumeReceived = 0;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.U32(m.version);
    a.Str(m.appVersion, kMaxVersionBytes);
    a.Str(m.userId, kMaxUserIdBytes);
    a.Str(m.nickname, kMaxNicknameBytes);
    a.Str(m.redirectToken, kMaxTokenBytes);
    a.Str(m.resumeToken, kMaxTokenBytes);
    a.Str(m.resumeRoom, kMaxRoomNameBytes);
    a.I32(m.resumeActor);
    a.U32(m.resumeReceived);
  }
};

template <Op kCode>
struct Empty {
  static constexpr Op kOp = kCode;
  template <class A, class M> static void Fields(A&, M&) {}
};
using JoinLobby = Empty<Op::JoinLobby>;
using JoinRandom = Empty<Op::JoinRandom>;
using LeaveRoom = Empty<Op::LeaveRoom>;
using DestroyAllRequest = Empty<Op::DestroyAllRequest>;
/// Sent on the reliable channel every second: a link that works is always heard. It tells the
/// server how many reliable messages the client has had from it since its first `Welcome`, so
/// that the server forgets those it keeps for a resume.
struct KeepAlive {
  static constexpr Op kOp = Op::KeepAlive;
  std::uint32_t received = 0;
  template <class A, class M> static void Fields(A& a, M& m) { a.U32(m.received); }
};
/// Asks for the visible rooms of the region (answered with `RoomList`).
using ListRooms = Empty<Op::ListRooms>;
using JoinedLobby = Empty<Op::JoinedLobby>;
using LeftRoom = Empty<Op::LeftRoom>;

/// Enters the room of that name if it is open and not full, whether it is visible or not: the way
/// into a hidden room whose name a player was given. Limited per connection and per address, so
/// hidden names cannot be found by trying.
struct JoinRoom {
  static constexpr Op kOp = Op::JoinRoom;
  std::string name;
  template <class A, class M> static void Fields(A& a, M& m) { a.Str(m.name, kMaxRoomNameBytes); }
};

struct CreateRoom {
  static constexpr Op kOp = Op::CreateRoom;
  std::string name;  ///< empty: the server makes up a unique one
  bool open = true;
  bool visible = true;
  std::uint32_t maxPlayers = 0;  ///< 0: the server's limit
  Table properties;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.Str(m.name, kMaxRoomNameBytes);
    a.Bool(m.open);
    a.Bool(m.visible);
    a.U32(m.maxPlayers);
    a.Tbl(m.properties);
  }
};

/// A set of property changes: new values, and keys to remove.
struct PropertyChanges {
  Table set;
  std::vector<std::string> removed;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.Tbl(m.set);
    a.Keys(m.removed);
  }
  bool empty() const { return set.empty() && removed.empty(); }
};

struct SetPlayerProperties {
  static constexpr Op kOp = Op::SetPlayerProperties;
  std::int32_t actor = 0;
  PropertyChanges changes;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.I32(m.actor);
    PropertyChanges::Fields(a, m.changes);
  }
};

struct SetRoomProperties {
  static constexpr Op kOp = Op::SetRoomProperties;
  PropertyChanges changes;
  template <class A, class M> static void Fields(A& a, M& m) { PropertyChanges::Fields(a, m.changes); }
};

struct SetRoomFlags {
  static constexpr Op kOp = Op::SetRoomFlags;
  static constexpr std::uint8_t kOpen = 1, kVisible = 2;
  std::uint8_t mask = 0;  ///< which of the two flags to change
  bool open = true;
  bool visible = true;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.U8(m.mask, kOpen | kVisible);
    a.Bool(m.open);
    a.Bool(m.visible);
  }
};

struct SetNickname {
  static constexpr Op kOp = Op::SetNickname;
  std::string nickname;
  template <class A, class M> static void Fields(A& a, M& m) { a.Str(m.nickname, kMaxNicknameBytes); }
};

struct SetMaster {
  static constexpr Op kOp = Op::SetMaster;
  std::int32_t actor = 0;
  template <class A, class M> static void Fields(A& a, M& m) { a.I32(m.actor); }
};

struct RpcRequest {
  static constexpr Op kOp = Op::RpcRequest;
  ViewId view = 0;
  std::string method;
  RpcKind kind = RpcKind::All;
  PackedValues args;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.I32(m.view);
    a.Str(m.method, kMaxMethodBytes);
    a.Kind(m.kind);
    a.Packed(m.args, kMaxRpcArgsBytes);
  }
};

struct InstantiateRequest {
  static constexpr Op kOp = Op::InstantiateRequest;
  ViewId view = 0;  ///< chosen by the creator, in its own block
  std::string path;
  Vector3 position{0, 0, 0};
  Quaternion rotation{1, 0, 0, 0};
  template <class A, class M> static void Fields(A& a, M& m) {
    a.I32(m.view);
    a.Str(m.path, kMaxPathBytes);
    a.Vec(m.position);
    a.Quat(m.rotation);
  }
};

struct DestroyRequest {
  static constexpr Op kOp = Op::DestroyRequest;
  ViewId view = 0;
  template <class A, class M> static void Fields(A& a, M& m) { a.I32(m.view); }
};

struct StreamEntry {
  ViewId view = 0;
  PackedValues values;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.I32(m.view);
    a.Packed(m.values, kMaxStreamEntryBytes);
  }
};

struct StreamUpdate {
  static constexpr Op kOp = Op::StreamUpdate;
  std::vector<StreamEntry> entries;
  template <class A, class M> static void Fields(A& a, M& m) { a.Items(m.entries, kMaxStreamEntries); }
};

struct TimeRequest {
  static constexpr Op kOp = Op::TimeRequest;
  double clientTime = 0;
  template <class A, class M> static void Fields(A& a, M& m) { a.F64(m.clientTime); }
};

// ---- server -> client -------------------------------------------------------------------

struct Welcome {
  static constexpr Op kOp = Op::Welcome;
  std::uint32_t version = kProtocolVersion;
  std::string region;
  double serverTime = 0;
  /// What the client says in a `Hello` to take its place in a room back after its connection
  /// ended (empty: this server resumes nobody).
  std::string resumeToken{};
  /// The Hello's resume was taken: the client is in its room as before, and the server had
  /// `received` reliable messages from it since its first Welcome (it sends the later ones).
  bool resumed = false;
  std::uint32_t received = 0;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.U32(m.version);
    a.Str(m.region, kMaxRegionBytes);
    a.F64(m.serverTime);
    a.Str(m.resumeToken, kMaxTokenBytes);
    a.Bool(m.resumed);
    a.U32(m.received);
  }
};

template <Op kCode>
struct Failure {
  static constexpr Op kOp = kCode;
  Reason reason = Reason::None;
  std::string text;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.Why(m.reason);
    a.Str(m.text, kMaxTextBytes);
  }
};
using JoinRandomFailed = Failure<Op::JoinRandomFailed>;
using CreateRoomFailed = Failure<Op::CreateRoomFailed>;
using JoinRoomFailed = Failure<Op::JoinRoomFailed>;

struct RoomCreated {
  static constexpr Op kOp = Op::RoomCreated;
  std::string name;
  template <class A, class M> static void Fields(A& a, M& m) { a.Str(m.name, kMaxRoomNameBytes); }
};

struct PlayerInfo {
  std::int32_t actor = 0;  ///< join number, from 1 in each room
  std::string nickname;
  bool inactive = false;
  Table properties;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.I32(m.actor);
    a.Str(m.nickname, kMaxNicknameBytes);
    a.Bool(m.inactive);
    a.Tbl(m.properties);
  }
};

struct JoinedRoom {
  static constexpr Op kOp = Op::JoinedRoom;
  std::string name;
  bool open = true;
  bool visible = true;
  std::uint32_t maxPlayers = 0;
  Table properties;
  std::int32_t localActor = 0;
  std::int32_t master = 0;
  std::vector<PlayerInfo> players;
  double serverTime = 0;
  /// Where in each serialization tick the room's players write their state stream, as a
  /// fraction of the tick in 1/65536: rooms are spread over the tick so that the server is
  /// never handed every room's updates at the same instant.
  std::uint32_t streamPhase = 0;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.Str(m.name, kMaxRoomNameBytes);
    a.Bool(m.open);
    a.Bool(m.visible);
    a.U32(m.maxPlayers);
    a.Tbl(m.properties);
    a.I32(m.localActor);
    a.I32(m.master);
    a.Items(m.players, kMaxRoomPlayers);
    a.F64(m.serverTime);
    a.U32(m.streamPhase);
  }
};

struct PlayerEntered {
  static constexpr Op kOp = Op::PlayerEntered;
  PlayerInfo player;
  template <class A, class M> static void Fields(A& a, M& m) { PlayerInfo::Fields(a, m.player); }
};

template <Op kCode>
struct ActorNotice {
  static constexpr Op kOp = kCode;
  std::int32_t actor = 0;
  template <class A, class M> static void Fields(A& a, M& m) { a.I32(m.actor); }
};
using PlayerLeft = ActorNotice<Op::PlayerLeft>;
using MasterSwitched = ActorNotice<Op::MasterSwitched>;
using DestroyAllRelay = ActorNotice<Op::DestroyAllRelay>;  ///< actor: who asked

struct PlayerInactive {
  static constexpr Op kOp = Op::PlayerInactive;
  std::int32_t actor = 0;
  bool inactive = true;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.I32(m.actor);
    a.Bool(m.inactive);
  }
};

struct RoomPropertiesChanged {
  static constexpr Op kOp = Op::RoomPropertiesChanged;
  std::int32_t sender = 0;
  PropertyChanges changes;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.I32(m.sender);
    PropertyChanges::Fields(a, m.changes);
  }
};

struct RoomFlagsChanged {
  static constexpr Op kOp = Op::RoomFlagsChanged;
  bool open = true;
  bool visible = true;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.Bool(m.open);
    a.Bool(m.visible);
  }
};

struct PlayerPropertiesChanged {
  static constexpr Op kOp = Op::PlayerPropertiesChanged;
  std::int32_t actor = 0;
  PropertyChanges changes;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.I32(m.actor);
    PropertyChanges::Fields(a, m.changes);
  }
};

struct NicknameChanged {
  static constexpr Op kOp = Op::NicknameChanged;
  std::int32_t actor = 0;
  std::string nickname;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.I32(m.actor);
    a.Str(m.nickname, kMaxNicknameBytes);
  }
};

struct RpcRelay {
  static constexpr Op kOp = Op::RpcRelay;
  ViewId view = 0;
  std::string method;
  std::int32_t sender = 0;
  double serverTime = 0;  ///< when the server relayed it
  PackedValues args;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.I32(m.view);
    a.Str(m.method, kMaxMethodBytes);
    a.I32(m.sender);
    a.F64(m.serverTime);
    a.Packed(m.args, kMaxRpcArgsBytes);
  }
};

struct InstantiateRelay {
  static constexpr Op kOp = Op::InstantiateRelay;
  ViewId view = 0;
  std::string path;
  Vector3 position{0, 0, 0};
  Quaternion rotation{1, 0, 0, 0};
  std::int32_t owner = 0;
  double serverTime = 0;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.I32(m.view);
    a.Str(m.path, kMaxPathBytes);
    a.Vec(m.position);
    a.Quat(m.rotation);
    a.I32(m.owner);
    a.F64(m.serverTime);
  }
};

struct DestroyRelay {
  static constexpr Op kOp = Op::DestroyRelay;
  ViewId view = 0;
  template <class A, class M> static void Fields(A& a, M& m) { a.I32(m.view); }
};

struct StreamRelayEntry {
  ViewId view = 0;
  std::int32_t sender = 0;  ///< on the wire for scene views only (see the archives' Sender)
  PackedValues values;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.I32(m.view);
    a.Sender(m.sender, m.view);
    a.Packed(m.values, kMaxStreamEntryBytes);
  }
};

struct StreamBatch {
  static constexpr Op kOp = Op::StreamBatch;
  double serverTime = 0;
  std::vector<StreamRelayEntry> entries;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.F64(m.serverTime);
    a.Items(m.entries, kMaxStreamEntries);
  }
};

struct Refusal {
  static constexpr Op kOp = Op::Refusal;
  Reason reason = Reason::None;
  std::uint8_t op = 0;  ///< code of the refused message (0: none could be read)
  std::string text;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.Why(m.reason);
    a.U8(m.op, 255);
    a.Str(m.text, kMaxTextBytes);
  }
};

struct TimeReply {
  static constexpr Op kOp = Op::TimeReply;
  double clientTime = 0;
  double serverTime = 0;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.F64(m.clientTime);
    a.F64(m.serverTime);
  }
};

/// The server's answer to each KeepAlive: what a client hears when nothing else is going on.
using KeepAliveReply = Empty<Op::KeepAliveReply>;

/// The request `op` (or, with op 0, the connection itself) is served by another worker of the
/// region's server: connect there, say Hello with the same user and `token`, and send the
/// request again. The token holds the seat or the room name for a few seconds, once.
struct Redirect {
  static constexpr Op kOp = Op::Redirect;
  std::uint8_t op = 0;  ///< 0 (the connection), JoinRandom, CreateRoom or JoinRoom
  std::string host;     ///< empty: the host this connection reached
  std::uint32_t port = 0;
  std::string token;    ///< empty for op 0
  template <class A, class M> static void Fields(A& a, M& m) {
    a.U8(m.op, 255);
    a.Str(m.host, kMaxHostBytes);
    a.U32(m.port);
    a.Str(m.token, kMaxTokenBytes);
  }
};

/// One room of a room list.
struct ListedRoom {
  std::string name;
  std::uint32_t players = 0;
  std::uint32_t maxPlayers = 0;
  bool open = true;
  template <class A, class M> static void Fields(A& a, M& m) {
    a.Str(m.name, kMaxRoomNameBytes);
    a.U32(m.players);
    a.U32(m.maxPlayers);
    a.Bool(m.open);
  }
};

/// The visible rooms of the region for the client's app version, oldest first, across every
/// worker of the server; at most kMaxListedRooms of them.
struct RoomList {
  static constexpr Op kOp = Op::RoomList;
  std::vector<ListedRoom> rooms;
  template <class A, class M> static void Fields(A& a, M& m) { a.Items(m.rooms, kMaxListedRooms); }
};

using ClientMessage =
    std::variant<Hello, JoinLobby, JoinRandom, CreateRoom, LeaveRoom, SetPlayerProperties,
                 SetRoomProperties, SetRoomFlags, SetNickname, SetMaster, RpcRequest,
                 InstantiateRequest, DestroyRequest, DestroyAllRequest, StreamUpdate, TimeRequest,
                 KeepAlive, ListRooms, JoinRoom>;

using ServerMessage =
    std::variant<Welcome, JoinedLobby, JoinRandomFailed, RoomCreated, CreateRoomFailed, JoinedRoom,
                 LeftRoom, PlayerEntered, PlayerLeft, PlayerInactive, MasterSwitched,
                 RoomPropertiesChanged, RoomFlagsChanged, PlayerPropertiesChanged, NicknameChanged,
                 RpcRelay, InstantiateRelay, DestroyRelay, DestroyAllRelay, StreamBatch, Refusal,
                 TimeReply, KeepAliveReply, Redirect, RoomList, JoinRoomFailed>;

}  // namespace scramble::net
