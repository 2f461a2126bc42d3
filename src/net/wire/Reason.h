#pragma once
/// Why a request was refused or a connection ended.
///
/// One enum for both, in ranges (the way sockets libraries report end reasons):
///   1000-1999  a request was refused; the connection stays open
///   2000-2999  the peer misbehaved; the server answers with a refusal and disconnects it
///   3000-3999  the connection ended for a reason outside the protocol
/// The numbers travel on the wire and are stable.

#include <cstdint>
#include <string_view>

namespace scramble::net {

enum class Reason : std::uint16_t {
  None = 0,

  NotInRoom = 1001,
  AlreadyInRoom = 1002,
  NotMaster = 1003,
  NotOwner = 1004,
  NotOwnPlayer = 1005,
  NoSuchView = 1006,
  NoSuchPlayer = 1007,
  RoomNameTaken = 1008,
  NoMatchingRoom = 1009,
  InvalidArgument = 1010,
  RateLimited = 1011,
  CacheFull = 1012,
  ServerFull = 1013,
  RoomClosed = 1014,
  BadRedirectToken = 1015,  ///< unknown, expired, used, for another worker or another user
  NoSuchRoom = 1016,        ///< no room of that name (or not one the player may enter)
  BadResumeToken = 1017,    ///< unknown, used, after the drop, another user's or another room's
  InvalidNickname = 1018,   ///< not valid UTF-8, a control character or over 12 characters

  Malformed = 2001,
  Oversized = 2002,
  ProtocolMismatch = 2003,
  NotAuthenticated = 2004,
  RateLimitExceeded = 2005,
  FellBehind = 2006,  ///< let more of what the server sent it pile up than a connection may hold

  ClientRequested = 3001,
  Timeout = 3002,
  ConnectFailed = 3003,
  ServerShutdown = 3004,
  UnknownRegion = 3005,
  TooManyConnections = 3006,  ///< the server or the peer's address has no free connection slot
  Idle = 3007,                ///< outside any room for too long
  Redirected = 3008,          ///< sent to another worker of the same server (a Redirect precedes it)
  Resumed = 3009,             ///< the client took its place back over a newer connection
};

/// Short stable name for logs ("not master", "malformed", ...).
std::string_view ReasonName(Reason reason);

/// True for reasons after which the server drops the connection (the 2000 range).
constexpr bool IsMisbehaviour(Reason r) {
  return static_cast<int>(r) >= 2000 && static_cast<int>(r) < 3000;
}

/// The reason for a number read from the wire; unknown numbers give nullopt-like None.
Reason ReasonFromCode(std::uint32_t code);

}  // namespace scramble::net
