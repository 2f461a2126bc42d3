/// The server host: one UDP port, its peers, and the handler they are reported to.
#include "net/server/EnetCommon.h"
#include "net/server/EnetPacketPool.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_map>

#include <poll.h>

namespace scramble::net {

using namespace enet_internal;

struct EnetServerHost::Impl : ServerLink {
  ENetHost* host = nullptr;
  std::string error;
  std::uint16_t port = 0;
  std::unique_ptr<ServerHandler> handler;
  SteadyClock::time_point start = SteadyClock::now();
  ConnectionId nextId = 1;
  std::unordered_map<ConnectionId, ENetPeer*> peers;
  Stats stats;
  bool queued = false;  // something waits to be flushed
  std::unique_ptr<EnetSocketBatch> batch;
  PacketPool packets;  // outlives `host`, whose queues may hold its packets
  SteadyClock::duration roundInterval = std::chrono::duration_cast<SteadyClock::duration>(
      std::chrono::duration<double>(kDefaultRoundInterval));
  SteadyClock::time_point lastRound{};

  double Now() const { return Seconds(start); }

  /// Waits for the next round: until `waitMs` have passed or a datagram is there, but while
  /// the round interval since the last round lasts only if `waitMs` is longer.
  void WaitForRound(int waitMs) {
    if (batch->HasReceived()) return;
    auto now = SteadyClock::now();
    auto deadline = now + std::chrono::milliseconds(std::max(waitMs, 0));
    auto earliest = lastRound + roundInterval;
    if (now < earliest && deadline > now) {
      std::this_thread::sleep_until(std::min(earliest, deadline));
      now = SteadyClock::now();
    }
    if (now < deadline) {
      auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
      timespec timeout{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
      pollfd p{host->socket, POLLIN, 0};
      ppoll(&p, 1, &timeout, nullptr);
    }
    lastRound = SteadyClock::now();
  }

  void CountSocket() {
    const EnetSocketBatch::Counts& c = batch->counts();
    stats.udpDatagramsIn = c.datagramsReceived;
    stats.udpDatagramsOut = c.datagramsSent;
    stats.receiveCalls = c.receiveCalls;
    stats.sendCalls = c.sendCalls;
  }

  ENetPeer* PeerOf(ConnectionId id) {
    auto it = peers.find(id);
    return it == peers.end() ? nullptr : it->second;
  }

  void Send(ConnectionId to, Channel channel, ByteSpan bytes) override {
    ENetPeer* peer = PeerOf(to);
    if (!peer) return;
    ENetPacket* packet = packets.Make(channel, bytes);
    if (!packet) return;
    if (enet_peer_send(peer, ChannelId(channel), packet) != 0) {
      enet_packet_destroy(packet);
      return;
    }
    ++stats.datagramsOut;
    queued = true;
  }

  void SendToMany(std::span<const ConnectionId> to, Channel channel, ByteSpan bytes) override {
    // One packet, shared by every recipient's queue (ENet counts the references).
    ENetPacket* packet = packets.Make(channel, bytes);
    if (!packet) return;
    for (ConnectionId id : to) {
      if (ENetPeer* peer = PeerOf(id); peer && enet_peer_send(peer, ChannelId(channel), packet) == 0) {
        ++stats.datagramsOut;
        queued = true;
      }
    }
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
  }

  void Disconnect(ConnectionId who, Reason reason) override {
    ENetPeer* peer = PeerOf(who);
    if (!peer) return;
    peers.erase(who);
    // The handler has forgotten the connection: its end is not reported back.
    peer->data = nullptr;
    enet_peer_disconnect_later(peer, static_cast<enet_uint32>(reason));
    queued = true;
  }

  void Handle(ENetEvent& e) {
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        KeepThrottleOpen(e.peer);
        enet_peer_ping_interval(e.peer, kServerPingIntervalMs);
        ConnectionId id = nextId++;
        peers[id] = e.peer;
        e.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
        handler->OnConnectedFrom(id, ENET_NET_TO_HOST_32(e.peer->address.host), Now());
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        auto id = static_cast<ConnectionId>(reinterpret_cast<std::uintptr_t>(e.peer->data));
        ++stats.datagramsIn;
        if (id != kNoConnection) {
          handler->OnReceived(id, e.channelID == kReliableChannel ? Channel::Reliable : Channel::Unreliable,
                              ByteSpan(e.packet->data, e.packet->dataLength), Now());
        }
        enet_packet_destroy(e.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        auto id = static_cast<ConnectionId>(reinterpret_cast<std::uintptr_t>(e.peer->data));
        e.peer->data = nullptr;
        if (id != kNoConnection) {
          peers.erase(id);
          handler->OnDisconnected(id, Now());
        }
        break;
      }
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }
};

EnetServerHost::EnetServerHost(std::uint16_t port, const HandlerFactory& make, std::size_t maxConnections,
                               std::size_t connectionsPerAddress)
    : impl_(std::make_unique<Impl>()) {
  InitializeEnet();
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = port;
  impl_->host = enet_host_create(&address, std::min<std::size_t>(maxConnections, kMaxHostPeers), kChannels, 0, 0);
  if (!impl_->host) {
    impl_->error = "cannot bind UDP port " + std::to_string(port);
    return;
  }
  // What a client can make the server hold before a message is whole: ENet's defaults (32 MB
  // per packet and of waiting data) would let a few held-back fragments pin gigabytes.
  impl_->host->maximumPacketSize = kMaxClientMessageBytes;
  impl_->host->maximumWaitingData = kMaxWaitingMessages * kMaxClientMessageBytes;
  // Half-open connections count too, so a connect flood from one address holds few slots.
  if (connectionsPerAddress > 0) impl_->host->duplicatePeers = std::min<std::size_t>(connectionsPerAddress, kMaxHostPeers);
  ENetAddress bound{};
  if (enet_socket_get_address(impl_->host->socket, &bound) == 0) impl_->port = bound.port;
  WidenSocketBuffers(impl_->host);
  impl_->batch = std::make_unique<EnetSocketBatch>(impl_->host->socket);
  impl_->handler = make(*impl_);
}

EnetServerHost::~EnetServerHost() {
  if (impl_->host) {
    {
      EnetSocketBatch::Scope scope(*impl_->batch);
      for (auto& [id, peer] : impl_->peers) enet_peer_disconnect_now(peer, static_cast<enet_uint32>(Reason::ServerShutdown));
      enet_host_flush(impl_->host);
    }
    impl_->batch.reset();
    enet_host_destroy(impl_->host);
  }
}

bool EnetServerHost::ok() const { return impl_->host != nullptr; }
const std::string& EnetServerHost::error() const { return impl_->error; }
std::uint16_t EnetServerHost::port() const { return impl_->port; }
ServerHandler& EnetServerHost::handler() { return *impl_->handler; }
double EnetServerHost::Now() const { return impl_->Now(); }
void EnetServerHost::SetClockOrigin(std::chrono::steady_clock::time_point origin) { impl_->start = origin; }
int EnetServerHost::socketHandle() const { return impl_->host ? static_cast<int>(impl_->host->socket) : -1; }
const EnetServerHost::Stats& EnetServerHost::stats() const { return impl_->stats; }

std::size_t EnetServerHost::WaitingBytes() const {
  std::size_t total = 0;
  if (!impl_->host) return 0;
  for (std::size_t i = 0; i < impl_->host->peerCount; ++i) total += impl_->host->peers[i].totalWaitingData;
  return total;
}

void EnetServerHost::Service(int waitMs) {
  if (!impl_->host) return;
  Impl& d = *impl_;
  d.WaitForRound(waitMs);
  ++d.stats.rounds;
  {
    EnetSocketBatch::Scope scope(*d.batch);
    ServiceEvents(d.host, *d.batch, [&](ENetEvent& e) { d.Handle(e); });
    d.handler->Tick(d.Now());
    // A flush walks every peer of the host: only when there is something to send.
    if (d.queued) {
      d.queued = false;
      enet_host_flush(d.host);
    }
  }  // the round's datagrams go out here
  d.CountSocket();
}

void EnetServerHost::SetRoundInterval(double seconds) {
  impl_->roundInterval = std::chrono::duration_cast<SteadyClock::duration>(
      std::chrono::duration<double>(std::max(seconds, 0.0)));
}

void EnetServerHost::Run(const std::atomic<bool>& stop) {
  while (!stop.load(std::memory_order_relaxed)) Service(1);
}

}  // namespace scramble::net
