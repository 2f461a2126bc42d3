/// The server host: one UDP port, its peers, and the handler they are reported to.
#include "net/server/EnetCommon.h"
#include "net/server/EnetPacketPool.h"
#include "common/TokenBucket.h"
#include "net/server/ServerSettings.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>

#include <poll.h>

namespace scramble::net {

using namespace enet_internal;

namespace {

// Addresses whose connect rate a host keeps apart; past this many, new ones share one budget.
constexpr std::size_t kMaxTrackedAddresses = std::size_t{1} << 16;
/// What ENet is handed for one peer at most (bytes, and reliable messages); the rest of its
/// queue waits in the host. Twice ENet's largest window, so a fast reader's window stays full.
constexpr std::size_t kFeedBytes = 128 * 1024;
constexpr std::size_t kFeedReliable = 256;

/// The connect id of a datagram that opens a connection (it names no peer of the host and
/// begins with ENet's connect command), as ENet stores it; nullopt for any other datagram.
std::optional<enet_uint32> ConnectIdOf(const std::uint8_t* data, std::size_t length) {
  enet_uint16 field = 0;
  if (length < sizeof field) return std::nullopt;
  std::memcpy(&field, data, sizeof field);
  field = ENET_NET_TO_HOST_16(field);
  const enet_uint16 flags = field & ENET_PROTOCOL_HEADER_FLAG_MASK;
  const enet_uint16 peer = field & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
  if (peer != ENET_PROTOCOL_MAXIMUM_PEER_ID || (flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED)) return std::nullopt;
  const std::size_t at = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader)
                                                                        : offsetof(ENetProtocolHeader, sentTime);
  if (length < at + sizeof(ENetProtocolConnect)) return std::nullopt;
  if ((data[at] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT) return std::nullopt;
  enet_uint32 id = 0;
  std::memcpy(&id, data + at + offsetof(ENetProtocolConnect, connectID), sizeof id);
  return id;
}

/// A handshake: one socket (a load generator's, say) may open many connections at once.
struct HandshakeKey {
  enet_uint32 address = 0;
  enet_uint16 port = 0;
  enet_uint32 connectId = 0;
  bool operator==(const HandshakeKey&) const = default;
};

struct HandshakeHash {
  std::size_t operator()(const HandshakeKey& k) const {
    std::uint64_t x = (static_cast<std::uint64_t>(k.address) << 16 | k.port) ^ (static_cast<std::uint64_t>(k.connectId) << 32);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return static_cast<std::size_t>(x);
  }
};

/// What ENet holds to send to a peer: waiting to go, or sent and not yet acknowledged.
struct Queued {
  std::size_t bytes = 0;
  std::size_t reliable = 0;  ///< reliable messages (a fragmented one counts once)
};

void CountList(ENetList& list, Queued& q) {
  for (ENetListIterator it = enet_list_begin(&list); it != enet_list_end(&list); it = enet_list_next(it)) {
    const auto* command = reinterpret_cast<const ENetOutgoingCommand*>(it);
    q.bytes += command->fragmentLength;
    if ((command->command.header.command & ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE) && command->packet &&
        command->fragmentOffset == 0) {
      ++q.reliable;
    }
  }
}

/// Bytes of the messages a peer has begun and not completed: set aside whole at their first
/// fragment.
std::size_t InReassembly(ENetPeer& peer) {
  std::size_t bytes = 0;
  for (std::size_t c = 0; c < peer.channelCount; ++c) {
    for (ENetList* list : {&peer.channels[c].incomingReliableCommands, &peer.channels[c].incomingUnreliableCommands}) {
      for (ENetListIterator it = enet_list_begin(list); it != enet_list_end(list); it = enet_list_next(it)) {
        const auto* command = reinterpret_cast<const ENetIncomingCommand*>(it);
        if (command->fragmentsRemaining > 0 && command->packet) bytes += command->packet->dataLength;
      }
    }
  }
  return bytes;
}

Queued QueuedFor(ENetPeer& peer) {
  Queued q;
  CountList(peer.outgoingCommands, q);
  CountList(peer.sentReliableCommands, q);
  CountList(peer.sentUnreliableCommands, q);
  return q;
}

}  // namespace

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
  PeerLimits limits;

  // What each peer slot (by its index in the host) holds. `bound`: what ENet was handed since
  // its lists were last counted, an upper bound counted exactly only when it could pass a
  // limit. `waiting`: reliable messages not yet handed to ENet, because ENet already holds
  // `kFeedBytes` or `kFeedReliable` for the peer. ENet walks every command it holds for a peer
  // on every round while the peer's window is full, so a slow reader whose whole backlog sat
  // in ENet's lists would cost the worker a pass over megabytes each round; here it costs a
  // count of what ENet holds, and only for peers that have a backlog.
  struct Slot {
    Queued bound;
    // Made with the first message that waits (a slot of every host's thousands has none).
    std::unique_ptr<std::deque<ENetPacket*>> waiting;  // each holds a reference on its packet
    std::size_t waitingBytes = 0;
    bool backlogged = false;  // listed in `backlog`
    bool behind = false;      // over a limit: closed at the end of the round
  };
  std::vector<Slot> slots;
  std::vector<ENetPeer*> behind;
  std::vector<ENetPeer*> backlog;  // peers with messages waiting

  // Handshakes taken and not completed, oldest first, by endpoint and by address.
  struct HalfOpen {
    enet_uint32 address = 0;
    enet_uint16 port = 0;
    enet_uint32 connectId = 0;
    double since = 0;
  };
  std::list<HalfOpen> halfOpen;
  std::unordered_map<HandshakeKey, std::list<HalfOpen>::iterator, HandshakeHash> halfOpenAt;
  std::unordered_map<enet_uint32, std::size_t> halfOpenFrom;
  struct ConnectBudget {
    TokenBucket connects;
    double last = 0;
  };
  std::unordered_map<enet_uint32, ConnectBudget> connectBudgets;
  TokenBucket sharedConnectBudget;
  double nextHousekeeping = 0;

  double Now() const { return Seconds(start); }

  void ApplyLimits(const PeerLimits& l) {
    limits = l;
    sharedConnectBudget = TokenBucket(l.connectsPerSecondPerAddress, l.connectBurstPerAddress);
    connectBudgets.clear();
  }

  std::size_t IndexOf(const ENetPeer* peer) const { return static_cast<std::size_t>(peer - host->peers); }

  // ---- connect requests -----------------------------------------------------------------------

  static bool Admit(void* self, std::uint32_t address, std::uint16_t port, const std::uint8_t* data,
                    std::size_t length) {
    auto connectId = ConnectIdOf(data, length);
    return !connectId || static_cast<Impl*>(self)->AdmitConnect(address, port, *connectId);
  }

  /// A connect request from `address`:`port`: let through to ENet, or dropped.
  bool AdmitConnect(enet_uint32 address, enet_uint16 port, enet_uint32 connectId) {
    const double now = Now();
    // ENet sends a connect again until it is answered: the same handshake costs nothing more.
    if (halfOpenAt.count(HandshakeKey{address, port, connectId})) return true;
    if (!ConnectBudgetOf(address, now).Take(now)) {
      ++stats.connectsRefused;
      return false;
    }
    if (halfOpenFrom[address] >= limits.maxHalfOpenPerAddress) {
      auto oldest = std::find_if(halfOpen.begin(), halfOpen.end(), [&](const HalfOpen& h) { return h.address == address; });
      if (oldest != halfOpen.end()) Drop(oldest);
    }
    // A new handshake needs a free peer: the half-open ones never take the last of them.
    const std::size_t slotsForHandshakes =
        host->peerCount > host->connectedPeers ? host->peerCount - host->connectedPeers : 0;
    while (!halfOpen.empty() && halfOpen.size() >= std::min(limits.maxHalfOpen, slotsForHandshakes)) {
      Drop(OldestOfBusiestAddress());
    }
    if (std::min(limits.maxHalfOpen, slotsForHandshakes) == 0) {
      ++stats.connectsRefused;
      return false;
    }
    halfOpen.push_back(HalfOpen{address, port, connectId, now});
    halfOpenAt[HandshakeKey{address, port, connectId}] = std::prev(halfOpen.end());
    ++halfOpenFrom[address];
    return true;
  }

  /// The handshake that makes way when the host's table is full: the oldest of the address
  /// that holds the most. A flood churns the table faster than a round trip, so the globally
  /// oldest would be a real client's handshake most of the time; an address with one or two
  /// handshakes under way keeps them while flooding addresses hold many.
  std::list<HalfOpen>::iterator OldestOfBusiestAddress() {
    enet_uint32 busiest = 0;
    std::size_t most = 0;
    for (const auto& [address, count] : halfOpenFrom) {
      if (count > most) {
        most = count;
        busiest = address;
      }
    }
    auto it = std::find_if(halfOpen.begin(), halfOpen.end(), [&](const HalfOpen& h) { return h.address == busiest; });
    return it == halfOpen.end() ? halfOpen.begin() : it;
  }

  TokenBucket& ConnectBudgetOf(enet_uint32 address, double now) {
    auto it = connectBudgets.find(address);
    if (it == connectBudgets.end()) {
      if (connectBudgets.size() >= kMaxTrackedAddresses) return sharedConnectBudget;
      it = connectBudgets.emplace(address, ConnectBudget{TokenBucket(limits.connectsPerSecondPerAddress,
                                                                     limits.connectBurstPerAddress)}).first;
    }
    it->second.last = now;
    return it->second.connects;
  }

  void Forget(std::list<HalfOpen>::iterator it) {
    halfOpenAt.erase(HandshakeKey{it->address, it->port, it->connectId});
    if (auto from = halfOpenFrom.find(it->address); from != halfOpenFrom.end() && --from->second == 0) {
      halfOpenFrom.erase(from);
    }
    halfOpen.erase(it);
  }

  /// Ends a half-open handshake: ENet's peer for it goes back to the free slots. `forRoom`:
  /// to make room for a newer one (counted), rather than for running out of time.
  void Drop(std::list<HalfOpen>::iterator it, bool forRoom = true) {
    for (std::size_t i = 0; i < host->peerCount; ++i) {
      ENetPeer& p = host->peers[i];
      if (p.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT && p.address.host == it->address &&
          p.address.port == it->port && p.connectID == it->connectId) {
        enet_peer_reset(&p);
        break;
      }
    }
    if (forRoom) ++stats.halfOpenDropped;
    Forget(it);
  }

  /// A handshake completed (or its peer is gone some other way).
  void Completed(const ENetPeer& peer) {
    auto it = halfOpenAt.find(HandshakeKey{peer.address.host, peer.address.port, peer.connectID});
    if (it != halfOpenAt.end()) Forget(it->second);
  }

  /// Once in a while: handshakes past their time are ended, idle connect budgets forgotten.
  void Housekeeping(double now) {
    if (now < nextHousekeeping) return;
    nextHousekeeping = now + 0.1;
    while (!halfOpen.empty() && now - halfOpen.front().since > limits.handshakeTimeout) {
      Drop(halfOpen.begin(), false);
    }
    const double refill = limits.connectBurstPerAddress / std::max(limits.connectsPerSecondPerAddress, 1e-9);
    std::erase_if(connectBudgets, [&](const auto& entry) { return now - entry.second.last > refill; });
  }

  // ---- queues to peers ------------------------------------------------------------------------

  /// Whether one more message of `bytes` may be queued for `peer`: what ENet holds for it and
  /// what waits to be handed to ENet, together.
  bool HasRoom(ENetPeer* peer, std::size_t bytes, bool reliable) {
    Slot& slot = slots[IndexOf(peer)];
    if (slot.behind) return false;
    auto fits = [&] {
      return slot.bound.bytes + slot.waitingBytes + bytes <= limits.maxQueuedBytes &&
             slot.bound.reliable + Waiting(slot) + (reliable ? 1 : 0) <= limits.maxQueuedReliable;
    };
    if (fits()) return true;
    slot.bound = QueuedFor(*peer);
    stats.mostQueuedBytes = std::max(stats.mostQueuedBytes, slot.bound.bytes + slot.waitingBytes);
    stats.mostHandedBytes = std::max(stats.mostHandedBytes, slot.bound.bytes);
    if (fits()) return true;
    slot.behind = true;
    behind.push_back(peer);
    return false;
  }

  /// Whether ENet may be handed one more message of `bytes` for the peer now.
  bool EnetHasRoom(ENetPeer* peer, Slot& slot, std::size_t bytes) {
    auto fits = [&] { return slot.bound.bytes + bytes <= kFeedBytes && slot.bound.reliable < kFeedReliable; };
    if (fits()) return true;
    slot.bound = QueuedFor(*peer);  // short: ENet is never handed more than the feed bounds
    stats.mostHandedBytes = std::max(stats.mostHandedBytes, slot.bound.bytes);
    return fits() || slot.bound.bytes == 0;  // a message past kFeedBytes goes alone
  }

  /// Hands `packet` to ENet; the server's larger messages are let through here only, since
  /// ENet applies one packet limit to what a host sends and to what it reassembles.
  bool Hand(ENetPeer* peer, Slot& slot, Channel channel, ENetPacket* packet) {
    host->maximumPacketSize = kMaxServerMessageBytes;
    const int r = enet_peer_send(peer, ChannelId(channel), packet);
    host->maximumPacketSize = kMaxClientMessageBytes;
    if (r != 0) return false;
    slot.bound.bytes += packet->dataLength;
    if (channel == Channel::Reliable) ++slot.bound.reliable;
    queued = true;
    return true;
  }

  /// Puts `packet` in `peer`'s queue: straight to ENet, or behind the peer's waiting messages.
  bool Queue(ENetPeer* peer, Channel channel, ENetPacket* packet) {
    const bool reliable = channel == Channel::Reliable;
    if (packet->dataLength > kMaxServerMessageBytes) return false;
    if (!HasRoom(peer, packet->dataLength, reliable)) return false;
    Slot& slot = slots[IndexOf(peer)];
    if (reliable && (Waiting(slot) > 0 || !EnetHasRoom(peer, slot, packet->dataLength))) {
      ++packet->referenceCount;
      if (!slot.waiting) slot.waiting = std::make_unique<std::deque<ENetPacket*>>();
      slot.waiting->push_back(packet);
      slot.waitingBytes += packet->dataLength;
      if (!slot.backlogged) {
        slot.backlogged = true;
        backlog.push_back(peer);
      }
    } else if (!Hand(peer, slot, channel, packet)) {
      return false;
    }
    ++stats.datagramsOut;
    return true;
  }

  /// Hands ENet what waits for each backlogged peer, as far as what ENet holds for it allows
  /// (`all`: everything, for a peer about to be disconnected).
  void Feed(ENetPeer* peer, bool all = false) {
    Slot& slot = slots[IndexOf(peer)];
    while (Waiting(slot) > 0 && (all || EnetHasRoom(peer, slot, slot.waiting->front()->dataLength))) {
      ENetPacket* packet = slot.waiting->front();
      slot.waiting->pop_front();
      slot.waitingBytes -= packet->dataLength;
      const std::size_t bytes = packet->dataLength;
      const bool handed = Hand(peer, slot, Channel::Reliable, packet);
      Unref(packet);
      if (!handed) SendFailed(static_cast<ConnectionId>(reinterpret_cast<std::uintptr_t>(peer->data)), peer, bytes);
    }
  }

  void FeedBacklog() {
    std::erase_if(backlog, [&](ENetPeer* peer) {
      Slot& slot = slots[IndexOf(peer)];
      if (!slot.behind && peer->state == ENET_PEER_STATE_CONNECTED) Feed(peer);
      if (Waiting(slot) > 0) return false;
      slot.waiting.reset();
      slot.backlogged = false;
      return true;
    });
  }

  static std::size_t Waiting(const Slot& slot) { return slot.waiting ? slot.waiting->size() : 0; }

  static void Unref(ENetPacket* packet) {
    if (--packet->referenceCount == 0) enet_packet_destroy(packet);
  }

  /// Forgets what the peer's slot holds (the peer is gone, or a new one takes the slot).
  void Clear(ENetPeer* peer) {
    Slot& slot = slots[IndexOf(peer)];
    if (slot.waiting) {
      for (ENetPacket* packet : *slot.waiting) Unref(packet);
    }
    if (slot.backlogged) std::erase(backlog, peer);
    slot = Slot{};
  }

  void SendFailed(ConnectionId to, ENetPeer* peer, std::size_t bytes) {
    if (peer && slots[IndexOf(peer)].behind) return;  // it is being closed for that
    ++stats.sendsFailed;
    if (to != kNoConnection) handler->OnSendFailed(to, bytes, Now());
  }

  /// Closes the peers that fell behind, and those holding more than one client message's worth
  /// of fragments in reassembly (whole messages waiting behind a lost one are bounded by ENet's
  /// own limit); the handler hears of each as a lost connection.
  void CloseOverfull() {
    for (ENetPeer* peer : behind) {
      slots[IndexOf(peer)].behind = false;
      if (peer->state == ENET_PEER_STATE_DISCONNECTED) continue;
      ++stats.fellBehind;
      Close(peer, Reason::FellBehind);
    }
    behind.clear();
    for (std::size_t i = 0; i < host->peerCount; ++i) {
      ENetPeer& p = host->peers[i];
      if (p.totalWaitingData > kMaxClientMessageBytes && p.state != ENET_PEER_STATE_DISCONNECTED &&
          InReassembly(p) > kMaxClientMessageBytes) {
        ++stats.reassemblyClosed;
        Close(&p, Reason::Oversized);
      }
    }
  }

  void Close(ENetPeer* peer, Reason reason) {
    auto id = static_cast<ConnectionId>(reinterpret_cast<std::uintptr_t>(peer->data));
    peer->data = nullptr;
    Clear(peer);
    enet_peer_disconnect_now(peer, static_cast<enet_uint32>(reason));
    if (id != kNoConnection) {
      peers.erase(id);
      handler->OnDisconnectedFor(id, reason, Now());
    }
  }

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
    stats.udpDatagramsDropped = c.datagramsDropped;
  }

  ENetPeer* PeerOf(ConnectionId id) {
    auto it = peers.find(id);
    return it == peers.end() ? nullptr : it->second;
  }

  void Send(ConnectionId to, Channel channel, ByteSpan bytes) override {
    ENetPeer* peer = PeerOf(to);
    if (!peer) return;
    ENetPacket* packet = packets.Make(channel, bytes);
    if (!packet || !Queue(peer, channel, packet)) {
      if (packet) enet_packet_destroy(packet);
      SendFailed(to, peer, bytes.size());
    }
  }

  void SendToMany(std::span<const ConnectionId> to, Channel channel, ByteSpan bytes) override {
    // One packet, shared by every recipient's queue (ENet counts the references).
    ENetPacket* packet = packets.Make(channel, bytes);
    for (ConnectionId id : to) {
      ENetPeer* peer = PeerOf(id);
      if (!peer) continue;
      if (!packet || !Queue(peer, channel, packet)) SendFailed(id, peer, bytes.size());
    }
    if (packet && packet->referenceCount == 0) enet_packet_destroy(packet);
  }

  void Disconnect(ConnectionId who, Reason reason) override {
    ENetPeer* peer = PeerOf(who);
    if (!peer) return;
    peers.erase(who);
    // The handler has forgotten the connection: its end is not reported back. What waits for
    // it goes first (a refusal that says why, say), within the bounds it was queued under.
    peer->data = nullptr;
    Feed(peer, true);
    enet_peer_disconnect_later(peer, static_cast<enet_uint32>(reason));
    queued = true;
  }

  void Handle(ENetEvent& e) {
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        Completed(*e.peer);
        Clear(e.peer);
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
        Clear(e.peer);
        if (id != kNoConnection) {
          peers.erase(id);
          // A peer's own disconnect carries its reason; ENet's time-out carries none.
          const Reason why = e.data == 0 ? Reason::Timeout : ReasonFromCode(e.data);
          handler->OnDisconnectedFor(id, why == Reason::None ? Reason::Timeout : why, Now());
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
  impl_->host->maximumWaitingData = kMaxClientMessageBytes;
  impl_->slots.resize(impl_->host->peerCount);
  impl_->ApplyLimits(PeerLimits{});
  // Half-open connections count too, so a connect flood from one address holds few slots.
  if (connectionsPerAddress > 0) impl_->host->duplicatePeers = std::min<std::size_t>(connectionsPerAddress, kMaxHostPeers);
  ENetAddress bound{};
  if (enet_socket_get_address(impl_->host->socket, &bound) == 0) impl_->port = bound.port;
  WidenSocketBuffers(impl_->host);
  impl_->batch = std::make_unique<EnetSocketBatch>(impl_->host->socket);
  impl_->batch->SetFilter(&Impl::Admit, impl_.get());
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
    for (std::size_t i = 0; i < impl_->host->peerCount; ++i) impl_->Clear(&impl_->host->peers[i]);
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

void EnetServerHost::SetPeerLimits(const PeerLimits& limits) { impl_->ApplyLimits(limits); }

EnetServerHost::PeerLimits EnetServerHost::PeerLimitsFor(const ServerSettings& settings) {
  PeerLimits limits;
  limits.maxQueuedBytes = settings.maxQueuedBytesPerConnection;
  limits.maxQueuedReliable = settings.maxQueuedMessagesPerConnection;
  limits.maxHalfOpenPerAddress = settings.maxHalfOpenPerAddress;
  limits.maxHalfOpen = settings.maxHalfOpen;
  limits.handshakeTimeout = settings.handshakeTimeout;
  limits.connectsPerSecondPerAddress = settings.connectsPerSecondPerAddress;
  limits.connectBurstPerAddress = settings.connectBurstPerAddress;
  return limits;
}
const EnetServerHost::PeerLimits& EnetServerHost::peerLimits() const { return impl_->limits; }

std::size_t EnetServerHost::QueuedBytes() const {
  std::size_t total = 0;
  if (!impl_->host) return 0;
  for (std::size_t i = 0; i < impl_->host->peerCount; ++i) {
    total += QueuedFor(impl_->host->peers[i]).bytes + impl_->slots[i].waitingBytes;
  }
  return total;
}

std::size_t EnetServerHost::HalfOpen() const { return impl_->halfOpen.size(); }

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
    d.CloseOverfull();
    d.FeedBacklog();
    d.Housekeeping(d.Now());
    // A flush walks every peer of the host: only when there is something to send.
    if (d.queued) {
      d.queued = false;
      enet_host_flush(d.host);
    }
  }  // the round's datagrams go out here
  d.CountSocket();
}

void EnetServerHost::Stats::AddTraffic(const Stats& other) {
  datagramsIn += other.datagramsIn;
  datagramsOut += other.datagramsOut;
  rounds += other.rounds;
  udpDatagramsIn += other.udpDatagramsIn;
  udpDatagramsOut += other.udpDatagramsOut;
  receiveCalls += other.receiveCalls;
  sendCalls += other.sendCalls;
  udpDatagramsDropped += other.udpDatagramsDropped;
}

void EnetServerHost::SetSocketBatching(bool on) {
  if (impl_->batch) impl_->batch->SetBatching(on);
}

void EnetServerHost::SetRoundInterval(double seconds) {
  impl_->roundInterval = std::chrono::duration_cast<SteadyClock::duration>(
      std::chrono::duration<double>(std::max(seconds, 0.0)));
}

void EnetServerHost::Run(const std::atomic<bool>& stop) {
  while (!stop.load(std::memory_order_relaxed)) Service(1);
}

}  // namespace scramble::net
