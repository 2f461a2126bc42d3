#pragma once
/// What the room service needs of a network, on both ends.
///
/// Two channels per connection: `Reliable` (every message arrives once, in the order sent) and
/// `Unreliable` (a message may be lost; a message older than one already delivered is dropped,
/// so what arrives is in order). Transports move opaque byte messages; they know nothing of the
/// protocol. `LocalNetwork` (simulated, in-process) and the ENet transport implement this.

#include "net/wire/Reason.h"
#include "net/wire/Wire.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scramble::net {

enum class Channel : std::uint8_t {
  Reliable = 0,    ///< reliable, ordered
  Unreliable = 1,  ///< unreliable, sequenced
};

/// One connection as the server sees it. Ids are never reused by a transport instance.
using ConnectionId = std::uint32_t;
inline constexpr ConnectionId kNoConnection = 0;

/// The server core's way out: implemented by the transport that hosts it.
class ServerLink {
 public:
  virtual ~ServerLink() = default;
  /// Queues a message for one connection. Unknown or closed connections are ignored.
  virtual void Send(ConnectionId to, Channel channel, ByteSpan bytes) = 0;
  /// Queues the same message for many connections (transports may share one buffer).
  virtual void SendToMany(std::span<const ConnectionId> to, Channel channel, ByteSpan bytes) {
    for (ConnectionId c : to) Send(c, channel, bytes);
  }
  /// Closes a connection after what was queued for it has been sent. The core has already
  /// forgotten the connection: the transport does not report this disconnect back.
  virtual void Disconnect(ConnectionId who, Reason reason) = 0;
};

/// The server side of a protocol, as a transport hosts it. Calls come from one thread, with the
/// host's clock (seconds) passed in; the handler answers through the `ServerLink` it was given.
class ServerHandler {
 public:
  virtual ~ServerHandler() = default;
  virtual void OnConnected(ConnectionId id, double now) = 0;
  /// As OnConnected, for a transport that knows the peer's IPv4 address (host byte order).
  virtual void OnConnectedFrom(ConnectionId id, std::uint32_t address, double now) {
    (void)address;
    OnConnected(id, now);
  }
  virtual void OnReceived(ConnectionId id, Channel channel, ByteSpan bytes, double now) = 0;
  /// The connection closed or was lost (not called for the handler's own `Disconnect`).
  virtual void OnDisconnected(ConnectionId id, double now) = 0;
  /// As OnDisconnected, for a transport that knows why: `ClientRequested` when the client
  /// closed it, `Resumed` when the client gave it up for a new one, `Timeout` when it was lost.
  virtual void OnDisconnectedFor(ConnectionId id, Reason reason, double now) {
    (void)reason;
    OnDisconnected(id, now);
  }
  /// Called regularly, every few milliseconds.
  virtual void Tick(double now) = 0;
  /// The transport could not queue a message of `bytes` for `id` (it is counted there too).
  virtual void OnSendFailed(ConnectionId id, std::size_t bytes, double now) { (void)id, (void)bytes, (void)now; }
};

/// What a client connection reports when polled.
struct TransportEvent {
  enum class Type : std::uint8_t { Connected, Received, Disconnected };
  Type type = Type::Received;
  Channel channel = Channel::Reliable;
  Bytes data;                   ///< Received: the message
  Reason reason = Reason::None; ///< Disconnected: why
  double receivedAt = 0;        ///< on the clock passed to Poll: when it arrived
};

/// A client's connection to one region's server.
class ClientConnection {
 public:
  virtual ~ClientConnection() = default;
  /// Queues a message. Ignored before Connected and after Disconnected.
  virtual void Send(Channel channel, ByteSpan bytes) = 0;
  /// Appends what happened since the last poll. `now` is the caller's clock (seconds); the
  /// transport stamps events on it.
  virtual void Poll(double now, std::vector<TransportEvent>& out) = 0;
  /// Hands queued messages to the network (real-time transports send in batches).
  virtual void Flush() {}
  /// Closes the connection; no event follows.
  virtual void Close() = 0;
  /// Closes the connection because a new one replaces it (the server then keeps the player
  /// for it); no event follows.
  virtual void Abandon() { Close(); }
  /// The host and port the connection goes to, when the transport can say (a new connection
  /// to the same place reaches the same server).
  virtual std::optional<std::pair<std::string, std::uint16_t>> remote() const { return std::nullopt; }
};

/// Opens client connections by region code.
class ClientConnector {
 public:
  virtual ~ClientConnector() = default;
  /// A new connection, in progress (Connected or Disconnected follows on a later poll), or
  /// nullptr with `error` set when the region is unknown.
  virtual std::unique_ptr<ClientConnection> Connect(std::string_view region, std::string& error) = 0;
  /// A connection to the worker of a region's server that a redirect names (`host` empty: the
  /// host of the region's address), or nullptr with `error` set. A transport that has only one
  /// server per region cannot follow redirects.
  virtual std::unique_ptr<ClientConnection> ConnectRedirected(std::string_view region, std::string_view host,
                                                              std::uint16_t port, std::string& error) {
    (void)region, (void)host, (void)port;
    error = "this network has no other workers to follow a redirect to";
    return nullptr;
  }
};

}  // namespace scramble::net
