#pragma once
/// What the ENet transport's files share: channels, buffer sizes, and the calls every host makes.
/// Included only by the transport's own files: no ENet type leaves them.

#include "net/server/EnetSocketBatch.h"
#include "net/server/EnetTransport.h"
#include "net/wire/Messages.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

namespace scramble::net::enet_internal {

constexpr std::uint8_t kReliableChannel = 0;
constexpr std::uint8_t kUnreliableChannel = 1;
constexpr std::size_t kChannels = 2;
static_assert(kEnetDatagramBytes == ENET_HOST_DEFAULT_MTU);
// Messages a connection may have arrived or in reassembly before the host hands them over.
constexpr std::size_t kMaxWaitingMessages = 2;
// The kernel's buffers of a socket that serves many connections: a round's datagrams go out
// at once (the kernel caps this at net.core.wmem_max and rmem_max).
constexpr int kManySocketBufferBytes = 4 << 20;
// Times a round reads the socket again when ENet stopped reading before it was empty.
constexpr int kMaxReadPasses = 16;

inline void InitializeEnet() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (enet_initialize() == 0) std::atexit(enet_deinitialize);
  });
}

using SteadyClock = std::chrono::steady_clock;

inline double Seconds(SteadyClock::time_point since) {
  return std::chrono::duration<double>(SteadyClock::now() - since).count();
}

inline ENetPacket* MakePacket(Channel channel, ByteSpan bytes) {
  return enet_packet_create(bytes.data(), bytes.size(), channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
}

inline std::uint8_t ChannelId(Channel channel) {
  return channel == Channel::Reliable ? kReliableChannel : kUnreliableChannel;
}

inline Reason ReasonFromData(enet_uint32 data, Reason otherwise) {
  Reason r = ReasonFromCode(data);
  return r == Reason::None ? otherwise : r;
}

// ENet's packet throttle drops unreliable messages at the sender, at random, whenever a round
// trip takes longer than the last one by more than twice its variance: on a busy host that
// is every burst. The stream is already paced (one batch per tick), and a lost update holds
// back its room's batch, so the throttle stays open. Configuring it on one end sends the
// setting to the other end too.
inline void KeepThrottleOpen(ENetPeer* peer) { enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, 0, 0); }

// ENet pings a peer whenever it has had no acknowledgement from it for the ping interval
// (500 ms by default), however much else the peer sends: a server whose clients stream
// unreliably pings every one of them twice a second and reads as many acknowledgements. The
// room service has its own keep-alive and silence limits, so the server pings once a second.
constexpr enet_uint32 kServerPingIntervalMs = 1000;

inline void WidenSocketBuffers(ENetHost* host) {
  enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, kManySocketBufferBytes);
  enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, kManySocketBufferBytes);
}

/// Hands every event that ENet has to `handle`, reading the socket until the batch has given
/// ENet all it read (ENet stops reading at a connection or disconnection, and after 256).
template <class Handle>
void ServiceEvents(ENetHost* host, const EnetSocketBatch& batch, Handle&& handle) {
  ENetEvent e;
  for (int pass = 0; pass < kMaxReadPasses; ++pass) {
    int r = enet_host_service(host, &e, 0);
    while (r > 0) {
      handle(e);
      r = enet_host_check_events(host, &e);
    }
    if (!batch.HasReceived()) break;
  }
}

}  // namespace scramble::net::enet_internal
