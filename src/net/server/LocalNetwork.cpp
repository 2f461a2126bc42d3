/*
 * Simulates a network between clients and servers in one process, on a clock that moves only when
 * AdvanceTo is called. Sending draws loss, delay and duplication from one seeded generator and
 * queues timed events; AdvanceTo takes them in time order, mixed with server ticks, and passes
 * them to a region's handler or a client's inbox, which Poll empties. While the network is held,
 * connections made with a lane queue their calls there, and Release carries them out lane by lane.
 * Connections keep only a weak pointer to the shared state, so one that outlives the network does
 * nothing.
 */
#include "net/server/LocalNetwork.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>

namespace scramble::net {

namespace {

/// splitmix64: small, fast and the same on every platform (unlike the standard distributions).
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
  std::uint64_t s_;
};

/// One direction of a connection: the sender's sequence numbers and the receiver's order.
struct Direction {
  std::uint32_t nextReliable = 0;
  std::uint32_t nextUnreliable = 0;
  // Latest arrival of any reliable datagram sent so far. A close is scheduled no earlier than
  // this.
  double lastReliableArrival = 0;
  // receiver
  std::uint32_t expectedReliable = 0;
  // Reliable datagrams that came before one they must follow, by sequence number.
  std::map<std::uint32_t, Bytes> reorder;
  // Needed because 0 is a real sequence number, so lastUnreliable alone cannot say that nothing
  // has come yet.
  bool anyUnreliable = false;
  std::uint32_t lastUnreliable = 0;
};

}  // namespace

// Calls made while the network is held, in the order they were made, and the ids of the
// connections opened through this lane.
class LocalNetwork::Lane {
 public:
  /// What a connection knows of itself (its id is none until its connect is carried out).
  struct Handle {
    ConnectionId id = kNoConnection;
  };
  struct Op {
    enum class Kind : std::uint8_t { Connect, Send, Close } kind;
    // Shared with the LocalConnection: the id that Release writes here reaches both the connection
    // and its later queued calls. It also keeps the handle alive if the connection object is
    // destroyed first.
    std::shared_ptr<Handle> handle;
    Channel channel = Channel::Reliable;
    Bytes data;
    std::string region;
    Reason reason = Reason::ClientRequested;  ///< Close: why
  };
  std::vector<Op> ops;
  std::vector<ConnectionId> ids;
};

struct LocalNetwork::Impl : std::enable_shared_from_this<Impl> {
  struct Region;

  struct Conn {
    ConnectionId id = kNoConnection;
    Region* region = nullptr;
    LinkSettings link;
    // While set, every datagram sent in either direction is lost.
    bool cut = false;
    bool clientOpen = true;    // the client has not closed it
    bool serverOpen = true;    // the server has not closed it
    bool serverKnows = false;  // OnConnected was delivered
    // Set when the handshake reaches the client. What the client sends before that is dropped by
    // ClientSend.
    bool clientConnected = false;
    bool dying = false;          // the link gave up; both ends hear of it once
    bool clientNotified = false;  // the client was told of the end
    Direction up;    // client -> server
    Direction down;  // server -> client
    std::vector<TransportEvent> inbox;  // arrived at the client, not yet polled
  };

  // A server's way out to its clients. Regions are held by pointer, so the link given to a handler
  // keeps its address when more are added.
  struct Region : ServerLink {
    Impl* net = nullptr;
    std::string name;
    std::unique_ptr<ServerHandler> server;
    RoomServer* rooms = nullptr;  // the server when it is a room server
    void Send(ConnectionId to, Channel channel, ByteSpan bytes) override {
      net->SendDatagram(to, false, channel, Bytes(bytes.begin(), bytes.end()));
    }
    void Disconnect(ConnectionId who, Reason reason) override { net->ServerClose(who, reason); }
  };

  enum class Kind : std::uint8_t { Datagram, ServerConnect, ClientConnect, ServerDisconnect, ClientDisconnect };

  struct Event {
    double time;
    std::uint64_t order;
    Kind kind;
    ConnectionId conn;
    bool toServer = false;
    Channel channel = Channel::Reliable;
    std::uint32_t seq = 0;
    Bytes data;
    Reason reason = Reason::None;
  };
  static Event Make(double time, Kind kind, ConnectionId conn, Reason reason = Reason::None) {
    Event e{};
    e.time = time;
    e.kind = kind;
    e.conn = conn;
    e.reason = reason;
    return e;
  }
  // Standard heaps keep the greatest element in front, so ordering by "later" puts the earliest
  // there. Of two events at the same time, the one pushed first goes first, which keeps runs
  // repeatable.
  struct Later {
    bool operator()(const Event& a, const Event& b) const {
      return a.time != b.time ? a.time > b.time : a.order > b.order;
    }
  };

  explicit Impl(LocalNetworkSettings s) : settings(s), rng(s.seed) {}

  LocalNetworkSettings settings;
  Rng rng;
  LocalNetworkStats stats;
  double now = 0;
  // Starting at 0, the first advance to any time from 0 on ticks the servers at once.
  double nextTick = 0;
  std::uint64_t order = 0;
  ConnectionId nextId = 1;
  std::vector<std::unique_ptr<Region>> regions;
  /// Every connection ever opened, by id: ids are handed out from 1 in order and a connection
  /// stays (closed) once it ends, so connection `id` is `conns[id - 1]`, at a fixed address.
  std::deque<Conn> conns;
  Conn* FindConn(ConnectionId id) {
    return id >= 1 && id <= conns.size() ? &conns[static_cast<std::size_t>(id - 1)] : nullptr;
  }
  /// A heap (std::push_heap / pop_heap with `Later`): the earliest event is moved out of it
  /// rather than copied with its bytes.
  std::vector<Event> events;
  std::vector<std::unique_ptr<Lane>> lanes;
  bool held = false;

  Region* FindRegion(std::string_view region) {
    Region* found = nullptr;
    for (auto& r : regions) {
      if (r->name == region) found = r.get();
    }
    return found;
  }

  ConnectionId Open(Region& region) {
    // The id and the new entry must be made together, or `conns[id - 1]` would no longer be the
    // right connection.
    ConnectionId id = nextId++;
    Conn& c = conns.emplace_back();
    c.id = id;
    c.region = &region;
    c.link = settings.link;
    // The handshake takes a round trip: the server hears of it after one way, the client after two.
    double there = now + Delay(c.link);
    Push(Make(there, Kind::ServerConnect, id));
    // Counted from the server's arrival time, so the client cannot be connected first. With no
    // delay at all the times are equal, and push order still puts the server ahead.
    Push(Make(there + Delay(c.link), Kind::ClientConnect, id));
    return id;
  }

  void ClientSend(ConnectionId id, Channel channel, Bytes bytes) {
    Conn* c = FindConn(id);
    if (!c || !c->clientConnected) return;
    SendDatagram(id, true, channel, std::move(bytes));
  }

  void Release() {
    held = false;
    // Lanes are replayed in the order they were added, so ids and random draws do not depend on
    // how calls to different lanes were interleaved.
    for (auto& lane : lanes) {
      for (Lane::Op& op : lane->ops) {
        switch (op.kind) {
          case Lane::Op::Kind::Connect:
            if (Region* r = FindRegion(op.region)) {
              op.handle->id = Open(*r);
              lane->ids.push_back(op.handle->id);
            }
            break;
          case Lane::Op::Kind::Send:
            // Without an id the connect was not carried out, so its sends and closes are skipped.
            if (op.handle->id != kNoConnection) ClientSend(op.handle->id, op.channel, std::move(op.data));
            break;
          case Lane::Op::Kind::Close:
            if (op.handle->id != kNoConnection) ClientClose(op.handle->id, op.reason);
            break;
        }
      }
      lane->ops.clear();
    }
  }

  void Push(Event e) {
    // Numbered at the push, so a duplicate gets a number of its own.
    e.order = order++;
    events.push_back(std::move(e));
    std::push_heap(events.begin(), events.end(), Later{});
  }

  double Delay(const LinkSettings& link) {
    // Spreads evenly around the latency: 0.05 with a jitter of 0.02 gives 0.03 up to 0.07. A
    // jitter above the latency could go below zero, which is cut to 0 so nothing arrives before it
    // was sent.
    double d = link.latency + link.jitter * (2 * rng.Unit() - 1);
    return d < 0 ? 0 : d;
  }

  double RetransmitTimeout(const LinkSettings& link) const {
    // Like a UDP transport's: a little over one round trip at the worst jitter.
    return 2 * (link.latency + link.jitter) + 0.02;
  }

  void SendDatagram(ConnectionId id, bool toServer, Channel channel, Bytes bytes) {
    Conn* found = FindConn(id);
    if (!found) return;
    Conn& c = *found;
    // Once either end has closed, nothing new is sent; datagrams already queued still go their
    // way.
    if (!c.clientOpen || !c.serverOpen) return;
    Direction& dir = toServer ? c.up : c.down;
    Event e = Make(now, Kind::Datagram, id);
    e.toServer = toServer;
    e.channel = channel;
    e.data = std::move(bytes);
    if (channel == Channel::Reliable) {
      e.seq = dir.nextReliable++;
      double sendAt = now;
      const double rto = RetransmitTimeout(c.link);
      // Every retry is worked out now, not as time passes. With a latency of 0.05 and a jitter of
      // 0.01 the timeout is 0.14, so a datagram sent at 10 and lost twice leaves at 10.28. Link
      // changes made after the call do not alter its fate.
      for (;;) {
        ++stats.datagrams;
        if (c.cut || rng.Unit() < c.link.loss) {
          ++stats.lost;
          sendAt += rto;
          if (sendAt - now > settings.connectionTimeout) {
            // The sender gives up: the connection ends on both sides.
            LinkDead(c, now + settings.connectionTimeout);
            return;
          }
          continue;
        }
        break;
      }
      e.time = sendAt + Delay(c.link);
      // Ordered delivery cannot overtake what was sent before it.
      dir.lastReliableArrival = std::max(dir.lastReliableArrival, e.time);
      // Must come before the move below, because it copies the event with its bytes.
      MaybeDuplicate(c, e, sendAt);
      Push(std::move(e));
    } else {
      // A lost datagram uses up its number too. The gap does no harm, as the receiver only asks
      // whether a number is newer than the last.
      e.seq = dir.nextUnreliable++;
      ++stats.datagrams;
      if (c.cut || rng.Unit() < c.link.loss) {
        ++stats.lost;
        return;
      }
      e.time = now + Delay(c.link);
      MaybeDuplicate(c, e, now);
      Push(std::move(e));
    }
  }

  void MaybeDuplicate(Conn& c, const Event& e, double sentAt) {
    // The first test spends no random number, so a link without duplication leaves the sequence of
    // draws as it was.
    if (c.link.duplicate <= 0 || rng.Unit() >= c.link.duplicate) return;
    ++stats.duplicated;
    Event copy = e;
    // The copy has its own delay and may overtake the original. Both carry the same sequence
    // number, so Receive drops whichever comes second.
    copy.time = sentAt + Delay(c.link);
    Push(std::move(copy));
  }

  void LinkDead(Conn& c, double at) {
    // Several reliable sends can give up on the same link; only the first schedules the end. The
    // connection stays open until those events are processed.
    if (c.dying) return;
    c.dying = true;
    Push(Make(at, Kind::ServerDisconnect, c.id, Reason::Timeout));
    Push(Make(at, Kind::ClientDisconnect, c.id, Reason::Timeout));
  }

  void ServerClose(ConnectionId id, Reason reason) {
    Conn* found = FindConn(id);
    if (!found || !found->serverOpen) return;
    Conn& c = *found;
    // The client hears of it after what the server sent before closing.
    double at = std::max(now + Delay(c.link), c.down.lastReliableArrival);
    c.serverOpen = false;
    // Stops further deliveries to the server and, in Process, the disconnect call for a close it
    // made itself.
    c.serverKnows = false;
    Push(Make(at, Kind::ClientDisconnect, id, reason));
  }

  void ClientClose(ConnectionId id, Reason reason = Reason::ClientRequested) {
    Conn* found = FindConn(id);
    if (!found || !found->clientOpen) return;
    Conn& c = *found;
    double at = std::max(now + Delay(c.link), c.up.lastReliableArrival);
    c.clientOpen = false;
    // The client gets nothing more, not even an event for its own close. The server still receives
    // what was on its way, then the disconnect.
    c.inbox.clear();
    Push(Make(at, Kind::ServerDisconnect, id, reason));
  }

  void Receive(Conn& c, Event& e) {
    Direction& dir = e.toServer ? c.up : c.down;
    if (e.channel == Channel::Reliable) {
      // Already handed over, or already waiting for an earlier one.
      if (e.seq < dir.expectedReliable || dir.reorder.count(e.seq)) return;  // a duplicate
      if (e.seq == dir.expectedReliable && dir.reorder.empty()) {
        // In order, as nearly always: nothing waits for it.
        ++dir.expectedReliable;
        Hand(c, e.toServer, Channel::Reliable, std::move(e.data));
        return;
      }
      dir.reorder.emplace(e.seq, std::move(e.data));
      // Hands over the whole run that is now complete: if 4 is expected and 5 and 6 wait, the
      // arrival of 4 delivers 4, 5 and 6.
      while (!dir.reorder.empty() && dir.reorder.begin()->first == dir.expectedReliable) {
        Bytes data = std::move(dir.reorder.begin()->second);
        dir.reorder.erase(dir.reorder.begin());
        // The state is brought up to date before the handler runs. Hand checks the flags each
        // time, so a server that disconnects in OnReceived gets none of the rest.
        ++dir.expectedReliable;
        Hand(c, e.toServer, Channel::Reliable, std::move(data));
      }
    } else {
      // Only newer datagrams pass: 7 arriving after 9 is dropped, and so is a second 9.
      if (dir.anyUnreliable && e.seq <= dir.lastUnreliable) {
        ++stats.stale;
        return;
      }
      dir.anyUnreliable = true;
      dir.lastUnreliable = e.seq;
      Hand(c, e.toServer, Channel::Unreliable, std::move(e.data));
    }
  }

  void Hand(Conn& c, bool toServer, Channel channel, Bytes data) {
    ++stats.delivered;
    if (toServer) {
      if (c.serverKnows && c.serverOpen) c.region->server->OnReceived(c.id, channel, data, now);
    } else if (c.clientOpen && c.clientConnected) {
      TransportEvent t;
      t.type = TransportEvent::Type::Received;
      t.channel = channel;
      t.data = std::move(data);
      t.receivedAt = now;
      c.inbox.push_back(std::move(t));
    }
  }

  void Process(Event& e) {
    Conn* found = FindConn(e.conn);
    if (!found) return;
    Conn& c = *found;
    switch (e.kind) {
      case Kind::Datagram:
        if (e.toServer ? (c.serverOpen && c.serverKnows) : c.clientOpen) Receive(c, e);
        break;
      case Kind::ServerConnect:
        // A client that closed before its connect arrived stays unknown to the server, which then
        // gets no disconnect for it either.
        if (c.clientOpen && c.serverOpen) {
          c.serverKnows = true;
          c.region->server->OnConnected(c.id, now);
        }
        break;
      case Kind::ClientConnect:
        if (c.clientOpen && c.serverOpen) {
          c.clientConnected = true;
          TransportEvent t;
          t.type = TransportEvent::Type::Connected;
          t.receivedAt = now;
          c.inbox.push_back(std::move(t));
        }
        break;
      case Kind::ServerDisconnect:
        if (c.serverKnows) c.region->server->OnDisconnectedFor(c.id, e.reason, now);
        c.serverKnows = false;
        c.serverOpen = false;
        break;
      case Kind::ClientDisconnect:
        // A server close and a dead link can each have queued an end; the client is told of the
        // first only.
        if (c.clientOpen && !c.clientNotified) {
          c.clientNotified = true;
          TransportEvent t;
          t.type = TransportEvent::Type::Disconnected;
          t.reason = e.reason;
          t.receivedAt = now;
          c.inbox.push_back(std::move(t));
        }
        c.serverOpen = false;
        break;
    }
  }

  // Runs ticks and events in time order up to and including `target`; an earlier target changes
  // nothing. With a tick of 0.005, a first advance to 0.012 ticks at 0, 0.005 and 0.01 and leaves
  // the clock at 0.012.
  void AdvanceTo(double target) {
    if (target < now) return;
    const double tick = settings.serverTickInterval > 0 ? settings.serverTickInterval : 0.005;
    for (;;) {
      // Read anew on each turn, because a tick or a handler may have queued something earlier.
      double nextEvent = events.empty() ? std::numeric_limits<double>::infinity() : events.front().time;
      // On equal times the tick goes before the event.
      if (nextTick <= nextEvent && nextTick <= target) {
        now = std::max(now, nextTick);
        for (auto& r : regions) r->server->Tick(now);
        nextTick += tick;
        continue;
      }
      if (nextEvent > target) break;
      std::pop_heap(events.begin(), events.end(), Later{});
      // Taken out before it is processed: handlers can push new events, which may move the
      // vector's storage.
      Event e = std::move(events.back());
      events.pop_back();
      now = std::max(now, e.time);
      Process(e);
    }
    now = target;
  }
};

namespace {

// The client's end of a connection. Its lane belongs to the network, so `lane_` may be used only
// after the weak pointer was locked.
class LocalConnection : public ClientConnection {
 public:
  using Lane = LocalNetwork::Lane;
  using Handle = Lane::Handle;
  LocalConnection(std::weak_ptr<LocalNetwork::Impl> net, std::shared_ptr<Handle> handle, Lane* lane)
      : net_(std::move(net)), handle_(std::move(handle)), lane_(lane) {}
  ~LocalConnection() override { Close(); }

  void Send(Channel channel, ByteSpan bytes) override {
    auto net = net_.lock();
    if (!net) return;
    if (lane_ && net->held) {
      // The bytes are copied because the caller's buffer need not last until Release.
      lane_->ops.push_back({Lane::Op::Kind::Send, handle_, channel, Bytes(bytes.begin(), bytes.end()), {}});
      return;
    }
    if (handle_->id != kNoConnection) net->ClientSend(handle_->id, channel, Bytes(bytes.begin(), bytes.end()));
  }

  void Poll(double now, std::vector<TransportEvent>& out) override {
    auto net = net_.lock();
    if (!net) return;
    // A held network was advanced before the frame; its clock is not this world's to move.
    if (!(lane_ && net->held)) net->AdvanceTo(now);
    // The connect is still queued in the lane, so there is no inbox yet.
    if (handle_->id == kNoConnection) return;
    auto* conn = net->FindConn(handle_->id);
    if (!conn) return;
    // Arrival stamps are on the network's clock; a caller whose clock started later (a world
    // made after the others) gets them on its own.
    double offset = now - net->now;
    auto& inbox = conn->inbox;
    for (auto& e : inbox) {
      // With the network at 12 and the caller at 2, the offset is -10, and an arrival at 11.9 is
      // reported as 1.9. When this call moved the clock to `now`, the offset is 0.
      e.receivedAt += offset;
      out.push_back(std::move(e));
    }
    inbox.clear();
  }

  void Close() override { CloseFor(Reason::ClientRequested); }
  // Closes like Close, but the server is given Resumed as the reason.
  void Abandon() override { CloseFor(Reason::Resumed); }

 private:
  void CloseFor(Reason reason) {
    if (auto net = net_.lock()) {
      if (lane_ && net->held) {
        lane_->ops.push_back({Lane::Op::Kind::Close, handle_, Channel::Reliable, {}, {}, reason});
      } else if (handle_->id != kNoConnection) {
        net->ClientClose(handle_->id, reason);
      }
    }
    // Makes every later call do nothing, so the destructor's Close after an explicit close or an
    // abandon does not replace its reason.
    net_.reset();
  }

 public:

 private:
  std::weak_ptr<LocalNetwork::Impl> net_;
  std::shared_ptr<Handle> handle_;
  Lane* lane_;
};

}  // namespace

LocalNetwork::LocalNetwork(LocalNetworkSettings settings) : impl_(std::make_shared<Impl>(settings)) {}

LocalNetwork::~LocalNetwork() = default;

RoomServer& LocalNetwork::AddRegion(std::string region, ServerSettings settings) {
  // Copied before `region` is moved into AddHost below.
  settings.region = region;
  RoomServer* rooms = nullptr;
  // AddHost calls this once, before it returns, so capturing locals by reference and moving the
  // settings out is fine.
  AddHost(std::move(region), [&](ServerLink& link) {
    auto server = std::make_unique<RoomServer>(std::move(settings), link);
    rooms = server.get();
    return server;
  });
  impl_->regions.back()->rooms = rooms;
  return *rooms;
}

ServerHandler& LocalNetwork::AddHost(std::string region, const HandlerFactory& make) {
  auto r = std::make_unique<Impl::Region>();
  r->net = impl_.get();
  r->name = std::move(region);
  // The link and name are set before the factory runs, as a handler may use its link while being
  // built. The region can be connected to only once it is added below.
  r->server = make(*r);
  ServerHandler& handler = *r->server;
  impl_->regions.push_back(std::move(r));
  return handler;
}

// Null for an unknown region and also for one added through AddHost with another kind of handler.
RoomServer* LocalNetwork::Server(std::string_view region) {
  for (auto& r : impl_->regions) {
    if (r->name == region) return r->rooms;
  }
  return nullptr;
}

std::unique_ptr<ClientConnection> LocalNetwork::Connect(std::string_view region, std::string& error) {
  Impl::Region* found = impl_->FindRegion(region);
  if (!found) {
    error = "no server for region \"" + std::string(region) + "\"";
    return nullptr;
  }
  auto handle = std::make_shared<Lane::Handle>();
  // The id is known at once, but the connection is not usable yet: the Connected event comes
  // through Poll after the round trip.
  handle->id = impl_->Open(*found);
  return std::make_unique<LocalConnection>(impl_, std::move(handle), nullptr);
}

std::unique_ptr<ClientConnection> LocalNetwork::Connect(std::string_view region, std::string& error, Lane& lane) {
  // Looked up even while held, so an unknown region fails here and not silently in Release.
  Impl::Region* found = impl_->FindRegion(region);  // the regions do not change while held
  if (!found) {
    error = "no server for region \"" + std::string(region) + "\"";
    return nullptr;
  }
  auto handle = std::make_shared<Lane::Handle>();
  if (impl_->held) {
    lane.ops.push_back({Lane::Op::Kind::Connect, handle, Channel::Reliable, {}, std::string(region)});
  } else {
    handle->id = impl_->Open(*found);
    lane.ids.push_back(handle->id);
  }
  return std::make_unique<LocalConnection>(impl_, std::move(handle), &lane);
}

LocalNetwork::Lane& LocalNetwork::AddLane() {
  impl_->lanes.push_back(std::make_unique<Lane>());
  // Lanes are held by pointer, so this reference stays good when more are added.
  return *impl_->lanes.back();
}

// In the order they were opened, ended ones included. Connects queued while held appear after
// Release.
const std::vector<ConnectionId>& LocalNetwork::ConnectionsOf(const Lane& lane) { return lane.ids; }

// Affects only connections made with a lane; others go on sending and moving the clock.
void LocalNetwork::Hold() { impl_->held = true; }
void LocalNetwork::Release() { impl_->Release(); }

void LocalNetwork::AdvanceTo(double now) { impl_->AdvanceTo(now); }
double LocalNetwork::now() const { return impl_->now; }

std::vector<ConnectionId> LocalNetwork::connections() const {
  std::vector<ConnectionId> out;
  // Ended connections are included, since entries are not removed.
  for (auto& c : impl_->conns) out.push_back(c.id);
  return out;
}

void LocalNetwork::SetLink(ConnectionId id, LinkSettings link) {
  // Applies to what is sent from now on; datagrams on their way keep their arrival times.
  if (auto* c = impl_->FindConn(id)) c->link = link;
}

void LocalNetwork::Sever(ConnectionId id) {
  auto* c = impl_->FindConn(id);
  if (!c || !c->clientOpen || !c->serverOpen) return;
  c->cut = true;
  // Both ends are told at the current time, without waiting for the timeout, once the clock is
  // next advanced.
  impl_->LinkDead(*c, impl_->now);
}

void LocalNetwork::Cut(ConnectionId id, bool cut) {
  // Unlike Sever this does not end the connection by itself, but a reliable send during the cut
  // does: all its tries fail, and lifting the cut later does not save it.
  if (auto* c = impl_->FindConn(id)) c->cut = cut;
}

const LocalNetworkStats& LocalNetwork::stats() const { return impl_->stats; }

}  // namespace scramble::net
