#pragma once
/// Limits and timings of one region's room server. Times in seconds of the clock that the
/// hosting transport passes in.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace scramble::net {

class LogLimiter;

struct ServerSettings {
  std::string region = "us";

  // Rooms.
  std::uint32_t maxPlayersPerRoom = 64;  ///< also the size of a room created with 0
  std::uint32_t maxRooms = 20000;
  std::uint32_t maxRoomPropertyBytes = 16 * 1024;   ///< encoded size of a room's properties
  std::uint32_t maxPlayerPropertyBytes = 2 * 1024;  ///< encoded size of one player's properties
  std::uint32_t maxCachedEvents = 4096;             ///< creations and buffered RPCs per room
  std::uint32_t maxCachedBytes = 2 * 1024 * 1024;

  // State stream: a room's batch goes out as soon as every player who streamed in the previous
  // batch has sent its update, or `streamHold` after the first update of the batch arrived.
  // Clients send on the server clock's serialization ticks, so a room's updates arrive together
  // and each recipient gets one datagram per tick; the hold is kept under half a tick so that a
  // batch never waits into the next tick.
  double streamHold = 0.05;

  // Liveness. Clients send a keep-alive on the reliable channel every second, so a working link
  // is heard at least that often, lost datagrams and their resends included; the limits stay
  // well above a few keep-alive periods so that a slow resend never looks like a lost player.
  double helloTimeout = 10;   ///< a connection that has not said Hello by then is closed
  double inactiveAfter = 8;   ///< silence after which a player is marked inactive
  double dropAfter = 20;      ///< silence after which a player leaves and is disconnected
  // A player whose connection ends without a leave is held (inactive) until its drop time and
  // may take its place back over a new connection. What it has been sent and not confirmed is
  // kept for it, at most this much; past it a resume is refused and the player is out.
  std::uint32_t maxResumeBacklogMessages = 2048;
  std::uint32_t maxResumeBacklogBytes = 256 * 1024;
  std::uint32_t maxHeldPlayers = 4096;  ///< per worker; past it a lost connection leaves at once

  // Rate limits per client (token buckets). A message over the limit is dropped and refused;
  // a client that keeps going after `strikeBurst` dropped messages is disconnected.
  double messagesPerSecond = 200;
  double messageBurst = 400;
  double bytesPerSecond = 256 * 1024;
  double byteBurst = 512 * 1024;
  double strikesPerSecond = 5;
  double strikeBurst = 200;
  double refusalsPerSecond = 10;  ///< refusal answers per client; the rest are only counted
  /// Entering a room sends the joiner the room as it stands and its cache (up to
  /// `maxCachedBytes`): those bytes are taken from a budget per connection, so that a client
  /// that joins and leaves over and over cannot make the server send caches without end. A
  /// join over the budget is refused (`RateLimited`). The burst takes two joins of full rooms.
  double joinBytesPerSecond = 256 * 1024;
  double joinByteBurst = 5 * 1024 * 1024;

  // What one connection may make the server hold for it: messages queued to it (not yet sent,
  // or sent and not yet acknowledged). A joiner of a full room is sent its snapshot and the
  // cache at once (about 2.2 MB and 4100 messages at the limits above), with live traffic on
  // top; past either bound the connection is closed (`FellBehind`).
  std::uint32_t maxQueuedBytesPerConnection = 4 * 1024 * 1024;
  std::uint32_t maxQueuedMessagesPerConnection = 8192;  ///< reliable ones

  // Connections. Many phones share one address behind a carrier's NAT, so the per-address
  // limits leave room for a crowd; a load generator on one host raises them.
  /// Per worker (a worker past one ENet host's 4095 peers runs several hosts, each on a port
  /// of its own). One core relays 350 rooms of 30 within 5 ms at the 99th percentile, 10500
  /// players; the default leaves room for a lobby's worth more. When a worker is full, a lobby
  /// connection of the address holding the most connections makes room.
  std::uint32_t maxConnections = 12000;
  std::uint32_t maxConnectionsPerAddress = 256;   ///< open connections from one IP address
  double connectsPerSecondPerAddress = 50;        ///< new connections from one IP address
  double connectBurstPerAddress = 200;
  /// Handshakes under way (ENet's connect requests not yet completed), per address and per
  /// host; over the address's bound its oldest is dropped for the newest, over the host's the
  /// oldest of the address holding the most. A handshake takes a round
  /// trip; one not done after `handshakeTimeout` is dropped.
  std::uint32_t maxHalfOpenPerAddress = 64;
  std::uint32_t maxHalfOpen = 512;
  double handshakeTimeout = 5;
  /// A connection outside any room (said Hello or not) for this long is closed: slots are for
  /// players on their way into a room. Leaving a room starts the count again.
  double lobbyIdleLimit = 300;
  /// Each player's guaranteed share of the room cache is maxCachedEvents / maxCachedBytes
  /// divided by the room's size; the part of the cache beyond the shares is first come, first
  /// served, but never eats into another player's unused share.

  // Workers of one server process (see RoomDirectory). A redirect's token holds its seat or
  // room name this long; at most `maxPendingRedirects` tokens are out at once (process-wide).
  double redirectTokenLifetime = 10;
  std::uint32_t maxPendingRedirects = 4096;
  /// A connection holds at most one token, given back when it closes; the connections of one
  /// address hold at most this many.
  std::uint32_t maxRedirectsPerAddress = 32;
  /// A new room stays on the worker its creator reached unless that worker's players exceed
  /// the emptiest worker's by more than this.
  std::uint32_t placementSlack = 30;
  /// Room lists per client (each one reads the directory shared by the workers).
  double roomListsPerSecond = 2;
  double roomListBurst = 4;
  /// Joins by room name (the way into a hidden room), per client and per address: at these
  /// rates a six-character code among a region's private rooms takes days to hit by trying.
  double namedJoinsPerSecond = 0.5;
  double namedJoinBurst = 5;
  double namedJoinsPerSecondPerAddress = 2;
  double namedJoinBurstPerAddress = 20;

  // Refusal, join and leave log lines, server-wide; the lines over the limit are counted and
  // the count is logged with the next line let through.
  double logLinesPerSecond = 20;
  double logBurst = 200;
  /// The limiter those lines share: one per server process, given to all its workers. Null:
  /// the server makes its own.
  std::shared_ptr<LogLimiter> logLimiter;

  /// Where log lines go (refusals, joins, leaves). Null: standard error.
  std::function<void(std::string_view)> log;
};

}  // namespace scramble::net
