#pragma once
/// What a room server keeps of each connection, shared by the files that make up `RoomServer`.

#include "net/server/RoomServer.h"
#include "net/wire/ReliableBacklog.h"

#include <optional>
#include <string>

namespace scramble::net {

struct RoomServer::Client {
  ConnectionId id = kNoConnection;
  std::uint32_t address = 0;  ///< 0: unknown
  double connectedAt = 0;
  double outsideSince = 0;  ///< when it connected or last left a room
  double lastSent = 0;      ///< when the server last sent it a reliable message of its own
  double lastHeard = 0;
  bool hello = false;
  std::string appVersion;
  std::string userId;
  std::string nickname;
  bool inLobby = false;
  ServerRoom* room = nullptr;
  std::int32_t actor = 0;
  TokenBucket messages;
  TokenBucket bytes;
  TokenBucket strikes;
  TokenBucket refusals;
  TokenBucket roomLists;
  TokenBucket namedJoins;
  TokenBucket joinBytes;             ///< what rooms it is sent as it enters them
  std::optional<Reservation> held;  ///< a seat or room name reserved by a redirect
  /// The redirect token it was handed and has not been seen to use: given back when the
  /// connection closes.
  std::optional<Issued> issued;
  // Taking a place back over a new connection (RoomServerResume.cpp).
  std::string resumeToken;   ///< what its Welcome gave it
  bool resumePublished = false;  ///< the directory knows where the token's player is
  bool counting = false;     ///< its Welcome went out: reliable messages are numbered
  std::uint32_t heard = 0;   ///< reliable messages received from it after its Hello
  ReliableBacklog backlog;   ///< reliable messages sent to it since its Welcome, until confirmed
};

template <class M>
void RoomServer::SendTo(Client& c, const M& m, Channel channel) {
  if (channel == Channel::Reliable) c.lastSent = now_;
  SendBytes(c.id, channel, Encode(m));
}

}  // namespace scramble::net
