/*
 * Turns reason codes into fixed texts and wire numbers back into reason codes. Both directions
 * share one list: the switch in ReasonName is also the test by which ReasonFromCode decides
 * whether a number is known. A reason added to the enum therefore needs its case here, or its
 * number is read from the wire as None.
 */
#include "net/wire/Reason.h"

namespace scramble::net {

std::string_view ReasonName(Reason reason) {
  switch (reason) {
    case Reason::None: return "none";
    case Reason::NotInRoom: return "not in a room";
    case Reason::AlreadyInRoom: return "already in a room";
    case Reason::NotMaster: return "not the master client";
    case Reason::NotOwner: return "not the owner of the view";
    case Reason::NotOwnPlayer: return "not the sender's own player";
    case Reason::NoSuchView: return "no such view";
    case Reason::NoSuchPlayer: return "no such player";
    case Reason::RoomNameTaken: return "room name taken";
    case Reason::NoMatchingRoom: return "no matching room";
    case Reason::InvalidArgument: return "invalid argument";
    case Reason::RateLimited: return "rate limited";
    case Reason::CacheFull: return "room cache full";
    case Reason::ServerFull: return "server full";
    case Reason::RoomClosed: return "room closed";
    case Reason::BadRedirectToken: return "bad redirect token";
    case Reason::NoSuchRoom: return "no such room";
    case Reason::BadResumeToken: return "bad resume token";
    case Reason::InvalidNickname: return "invalid nickname";
    case Reason::Malformed: return "malformed message";
    case Reason::Oversized: return "oversized message";
    case Reason::ProtocolMismatch: return "protocol version mismatch";
    case Reason::NotAuthenticated: return "not authenticated";
    case Reason::RateLimitExceeded: return "rate limit exceeded repeatedly";
    case Reason::FellBehind: return "fell too far behind what the server sent";
    case Reason::ClientRequested: return "disconnect requested";
    case Reason::Timeout: return "timed out";
    case Reason::ConnectFailed: return "connect failed";
    case Reason::ServerShutdown: return "server shut down";
    case Reason::UnknownRegion: return "unknown region";
    case Reason::TooManyConnections: return "too many connections";
    case Reason::Idle: return "idle";
    case Reason::Redirected: return "redirected";
    case Reason::Resumed: return "resumed over another connection";
  }
  // Reached for a value with no case, since the enum's fixed 16-bit type can hold numbers that no
  // enumerator names. ReasonFromCode compares against this exact text, so change both together.
  return "unknown reason";
}

Reason ReasonFromCode(std::uint32_t code) {
  // The cast keeps only the low 16 bits, so 66537 would become 1001, NotInRoom; the range check on
  // `code` is what turns it away.
  auto r = static_cast<Reason>(code);
  // A name other than the fallback means the number is one of ours.
  if (code <= 0xFFFF && ReasonName(r) != "unknown reason") return r;
  return Reason::None;
}

}  // namespace scramble::net
