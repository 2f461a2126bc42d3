#include "net/server/EnetTransport.h"

#include "net/server/EnetSocketBatch.h"
#include "net/wire/Messages.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

#include <poll.h>

namespace scramble::net {

namespace {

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

void InitializeEnet() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (enet_initialize() == 0) std::atexit(enet_deinitialize);
  });
}

using SteadyClock = std::chrono::steady_clock;

double Seconds(SteadyClock::time_point since) {
  return std::chrono::duration<double>(SteadyClock::now() - since).count();
}

ENetPacket* MakePacket(Channel channel, ByteSpan bytes) {
  return enet_packet_create(bytes.data(), bytes.size(), channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
}

std::uint8_t ChannelId(Channel channel) {
  return channel == Channel::Reliable ? kReliableChannel : kUnreliableChannel;
}

Reason ReasonFromData(enet_uint32 data, Reason otherwise) {
  Reason r = ReasonFromCode(data);
  return r == Reason::None ? otherwise : r;
}

// ENet's packet throttle drops unreliable messages at the sender, at random, whenever a round
// trip takes longer than the last one by more than twice its variance: on a busy host that
// is every burst. The stream is already paced (one batch per tick), and a lost update holds
// back its room's batch, so the throttle stays open. Configuring it on one end sends the
// setting to the other end too.
void KeepThrottleOpen(ENetPeer* peer) { enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, 0, 0); }

// ENet pings a peer whenever it has had no acknowledgement from it for the ping interval
// (500 ms by default), however much else the peer sends: a server whose clients stream
// unreliably pings every one of them twice a second and reads as many acknowledgements. The
// room service has its own keep-alive and silence limits, so the server pings once a second.
constexpr enet_uint32 kServerPingIntervalMs = 1000;

void WidenSocketBuffers(ENetHost* host) {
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

/// The bytes of the packets a server sends, kept for reuse: a server sends one packet per
/// recipient and tick, nearly all of them smaller than a block, and ENet would otherwise
/// allocate and free each one's bytes. A packet made here returns its block when ENet is done
/// with it; the pool must outlive the host's packets (the host is destroyed first).
class PacketPool {
 public:
  static constexpr std::size_t kBlockBytes = 2048;
  static constexpr std::size_t kMaxFreeBlocks = 8192;

  PacketPool() = default;
  PacketPool(const PacketPool&) = delete;
  PacketPool& operator=(const PacketPool&) = delete;
  ~PacketPool() {
    for (std::uint8_t* block : free_) delete[] block;
  }

  ENetPacket* Make(Channel channel, ByteSpan bytes) {
    if (bytes.size() > kBlockBytes) return MakePacket(channel, bytes);
    std::uint8_t* block;
    if (free_.empty()) {
      block = new std::uint8_t[kBlockBytes];
    } else {
      block = free_.back();
      free_.pop_back();
    }
    std::memcpy(block, bytes.data(), bytes.size());
    enet_uint32 flags = (channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0) | ENET_PACKET_FLAG_NO_ALLOCATE;
    ENetPacket* packet = enet_packet_create(block, bytes.size(), flags);
    if (!packet) {
      Give(block);
      return nullptr;
    }
    packet->userData = this;
    packet->freeCallback = &PacketPool::Release;
    return packet;
  }

 private:
  static void Release(ENetPacket* packet) {
    static_cast<PacketPool*>(packet->userData)->Give(packet->data);
    packet->data = nullptr;
  }

  void Give(std::uint8_t* block) {
    if (free_.size() < kMaxFreeBlocks) {
      free_.push_back(block);
    } else {
      delete[] block;
    }
  }

  std::vector<std::uint8_t*> free_;
};

}  // namespace

// ---- server -------------------------------------------------------------------------------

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

// ---- client -------------------------------------------------------------------------------

struct EnetClientHost::Impl {
  struct Slot {
    ENetPeer* peer = nullptr;
    bool used = false;  // a connection holds this slot
    bool connected = false;
    bool open = true;
    std::deque<std::pair<double, TransportEvent>> events;  // stamped on `start`
  };
  ENetHost* host = nullptr;
  bool single = true;  // serviced by its one connection
  std::unique_ptr<EnetSocketBatch> batch;  // a host for many connections reads and sends in batches
  SteadyClock::time_point start = SteadyClock::now();
  std::vector<Slot> slots;  // by slot number - 1; a load generator polls thousands per round
  std::uintptr_t nextSlot = 1;

  Slot* Find(std::uintptr_t slot) {
    if (slot == 0 || slot > slots.size() || !slots[slot - 1].used) return nullptr;
    return &slots[slot - 1];
  }

  ~Impl() {
    batch.reset();
    if (host) enet_host_destroy(host);
  }

  void Service() {
    if (!host) return;
    if (batch) {
      EnetSocketBatch::Scope scope(*batch);
      ServiceEvents(host, *batch, [&](ENetEvent& e) { Handle(e); });
      return;
    }
    ENetEvent e;
    int r = enet_host_service(host, &e, 0);
    while (r > 0) {
      Handle(e);
      r = enet_host_check_events(host, &e);
    }
  }

  void FlushAll() {
    if (!host) return;
    if (batch) {
      EnetSocketBatch::Scope scope(*batch);
      enet_host_flush(host);
      return;
    }
    enet_host_flush(host);
  }

  void Handle(ENetEvent& e) {
    Slot* found = Find(reinterpret_cast<std::uintptr_t>(e.peer->data));
    if (!found || !found->open) {
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      return;
    }
    Slot& slot = *found;
    TransportEvent t;
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        KeepThrottleOpen(e.peer);
        slot.connected = true;
        t.type = TransportEvent::Type::Connected;
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        t.type = TransportEvent::Type::Received;
        t.channel = e.channelID == kReliableChannel ? Channel::Reliable : Channel::Unreliable;
        t.data.assign(e.packet->data, e.packet->data + e.packet->dataLength);
        enet_packet_destroy(e.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        t.type = TransportEvent::Type::Disconnected;
        t.reason = ReasonFromData(e.data, slot.connected ? Reason::Timeout : Reason::ConnectFailed);
        slot.peer = nullptr;
        slot.open = false;
        break;
      case ENET_EVENT_TYPE_NONE:
        return;
    }
    slot.events.emplace_back(Seconds(start), std::move(t));
  }
};

namespace {

class EnetConnection : public ClientConnection {
 public:
  EnetConnection(std::shared_ptr<EnetClientHost::Impl> host, std::uintptr_t slot) : host_(std::move(host)), slot_(slot) {}
  ~EnetConnection() override { Close(); }

  void Send(Channel channel, ByteSpan bytes) override {
    auto* s = SlotOf();
    if (!s || !s->peer || !s->connected) return;
    ENetPacket* packet = MakePacket(channel, bytes);
    if (enet_peer_send(s->peer, ChannelId(channel), packet) != 0) enet_packet_destroy(packet);
  }

  void Poll(double now, std::vector<TransportEvent>& out) override {
    if (host_->single) host_->Service();
    auto* s = SlotOf();
    if (!s || s->events.empty()) return;
    // Arrival stamps move from the host's clock to the caller's.
    double hostNow = Seconds(host_->start);
    for (auto& [at, e] : s->events) {
      e.receivedAt = now - (hostNow - at);
      out.push_back(std::move(e));
    }
    s->events.clear();
  }

  void Flush() override {
    if (host_->single && host_->host) enet_host_flush(host_->host);
  }

  void Close() override {
    EnetClientHost::Impl::Slot* s = SlotOf();
    if (!s) return;
    if (ENetPeer* peer = s->peer) {
      peer->data = nullptr;
      enet_peer_disconnect_now(peer, static_cast<enet_uint32>(Reason::ClientRequested));
    }
    *s = EnetClientHost::Impl::Slot{};
  }

 private:
  EnetClientHost::Impl::Slot* SlotOf() { return host_->Find(slot_); }
  std::shared_ptr<EnetClientHost::Impl> host_;
  std::uintptr_t slot_;
};

}  // namespace

EnetClientHost::EnetClientHost(std::size_t maxConnections, const std::string& bindHost)
    : impl_(std::make_shared<Impl>()) {
  InitializeEnet();
  impl_->single = maxConnections <= 1;
  ENetAddress local{};
  local.host = ENET_HOST_ANY;
  local.port = 0;
  if (!bindHost.empty() && enet_address_set_host(&local, bindHost.c_str()) != 0) return;
  impl_->host = enet_host_create(bindHost.empty() ? nullptr : &local, std::min<std::size_t>(maxConnections, kMaxHostPeers), kChannels, 0, 0);
  if (impl_->host) {
    impl_->host->maximumPacketSize = kMaxServerMessageBytes;
    impl_->host->maximumWaitingData = kMaxWaitingMessages * kMaxServerMessageBytes;
    if (!impl_->single) {
      WidenSocketBuffers(impl_->host);
      impl_->batch = std::make_unique<EnetSocketBatch>(impl_->host->socket);
    }
  }
}

EnetClientHost::~EnetClientHost() = default;

std::unique_ptr<ClientConnection> EnetClientHost::Connect(const RegionAddress& address, std::string& error) {
  if (!impl_->host) {
    error = "cannot open a UDP socket";
    return nullptr;
  }
  ENetAddress a{};
  if (enet_address_set_host(&a, address.host.c_str()) != 0) {
    error = "unknown host \"" + address.host + "\"";
    return nullptr;
  }
  a.port = address.port;
  ENetPeer* peer = enet_host_connect(impl_->host, &a, kChannels, 0);
  if (!peer) {
    error = "no free connection slot";
    return nullptr;
  }
  std::uintptr_t slot = impl_->nextSlot++;
  peer->data = reinterpret_cast<void*>(slot);
  impl_->slots.emplace_back();
  impl_->slots.back().used = true;
  impl_->slots.back().peer = peer;
  return std::make_unique<EnetConnection>(impl_, slot);
}

void EnetClientHost::Service() { impl_->Service(); }

void EnetClientHost::Flush() { impl_->FlushAll(); }

EnetConnector::EnetConnector(std::map<std::string, RegionAddress> regions,
                             std::map<std::string, std::vector<RegionAddress>> workers)
    : regions_(std::move(regions)), workers_(std::move(workers)), spread_(std::random_device{}()) {}

std::unique_ptr<ClientConnection> EnetConnector::Connect(std::string_view region, std::string& error) {
  if (auto listed = workers_.find(std::string(region)); listed != workers_.end() && !listed->second.empty()) {
    // splitmix64: a different worker for each connection, spread evenly.
    std::uint64_t z = (spread_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return ConnectTo(listed->second[z % listed->second.size()], error);
  }
  auto it = regions_.find(std::string(region));
  if (it == regions_.end()) {
    error = "no address for region \"" + std::string(region) + "\" in the deployment settings";
    return nullptr;
  }
  return ConnectTo(it->second, error);
}

std::unique_ptr<ClientConnection> EnetConnector::ConnectRedirected(std::string_view region, std::string_view host,
                                                                   std::uint16_t port, std::string& error) {
  RegionAddress address{std::string(host), port};
  if (address.host.empty()) {
    auto it = regions_.find(std::string(region));
    auto listed = workers_.find(std::string(region));
    if (it != regions_.end()) {
      address.host = it->second.host;
    } else if (listed != workers_.end() && !listed->second.empty()) {
      address.host = listed->second.front().host;
    } else {
      error = "no address for region \"" + std::string(region) + "\" in the deployment settings";
      return nullptr;
    }
  }
  return ConnectTo(address, error);
}

std::unique_ptr<ClientConnection> EnetConnector::ConnectTo(const RegionAddress& address, std::string& error) {
  // Each connection owns its socket; the host lives as long as the connection.
  auto host = std::make_shared<EnetClientHost>(1);
  auto connection = host->Connect(address, error);
  if (!connection) return nullptr;
  struct Owning : ClientConnection {
    std::shared_ptr<EnetClientHost> host;
    std::unique_ptr<ClientConnection> inner;
    void Send(Channel c, ByteSpan b) override { inner->Send(c, b); }
    void Poll(double now, std::vector<TransportEvent>& out) override { inner->Poll(now, out); }
    void Flush() override { inner->Flush(); }
    void Close() override { inner->Close(); }
  };
  auto owning = std::make_unique<Owning>();
  owning->host = std::move(host);
  owning->inner = std::move(connection);
  return owning;
}

}  // namespace scramble::net
