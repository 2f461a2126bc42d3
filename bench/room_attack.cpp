// Attacks on a running `scramble server` from outside, as an attacker with a few machines would
// make them: raw ENet peers from many loopback source addresses (127.0.0.x and 127.0.1.x stand
// for machines of their own), speaking the wire protocol themselves. While the attack runs, a
// real player's round trip is tried every two seconds from 127.0.0.1: connect, Hello, create a
// room, a second connection joins it by name (both follow redirects), and an RPC is relayed.
//
//   bench_room_attack ATTACK --server HOST:PORT [--port2 PORT] [--seconds S] [--addresses N]
//                     [--per-address K]
//
// ATTACK:
//   slow-reader   readers that take 1 byte/s and acknowledge little, in rooms whose masters talk
//                 at their byte limit; a reader closed by the server comes back
//   join-cycle    a room holding a full cache; cyclers join and leave it over and over, half of
//                 them never acknowledging anything
//   connect-flood ENet connect requests never completed, as fast as the sockets take them
//   tokens        forged redirect tokens, a real token replayed from many addresses, and tokens
//                 hoarded (asked for at the worker on --server, never followed; the room is made
//                 on --port2)
//   oversized     messages past the client limit, and fragmented messages whose last fragment
//                 never arrives (through a relay per source address that drops it)
//   churn         the server kept full of fresh lobby connections, each replaced after a while
//
// Prints one line per second (attack figures and the probes so far) and a last line
// `probes ok=N failed=M` (exit 0 when at least one probe got through and no probe in the last
// half of the attack failed, else 1).

#include "../tests/net/EnetRawAttacks.h"
#include "net/wire/MessageCodec.h"
#include "net/wire/Reason.h"
#include "net/wire/WireValue.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace scramble;
using namespace scramble::net;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

/// The i-th attacking machine: 127.0.0.2 ... 127.0.0.254, then 127.0.1.1 ...
std::string SourceAddress(int i) {
  if (i < 253) return "127.0.0." + std::to_string(i + 2);
  return "127.0." + std::to_string(1 + (i - 253) / 254) + "." + std::to_string(1 + (i - 253) % 254);
}

std::uint32_t HostOrder(const std::string& dotted) {
  in_addr a{};
  inet_pton(AF_INET, dotted.c_str(), &a);
  return ntohl(a.s_addr);
}

template <class M>
void SendTo(ENetPeer* peer, const M& m, bool reliable = true) {
  Bytes b = Encode(m);
  enet_peer_send(peer, reliable ? 0 : 1,
                 enet_packet_create(b.data(), b.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED));
}

Hello HelloAs(const std::string& user, const std::string& token = {}) {
  return Hello{kProtocolVersion, "1", user, user.substr(0, 12), token};
}

/// One source address: an ENet host with room for `peers` connections.
struct Source {
  Source(const std::string& bind, std::size_t peers, enet_uint32 incomingBandwidth = 0) : address(bind) {
    ENetAddress local{};
    enet_address_set_host(&local, bind.c_str());
    host = enet_host_create(&local, peers, 2, incomingBandwidth, 0);
    if (host) host->maximumPacketSize = kMaxServerMessageBytes;
  }
  ~Source() {
    if (host) enet_host_destroy(host);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ENetPeer* Connect(const std::string& serverHost, std::uint16_t port) {
    ENetAddress to{};
    enet_address_set_host(&to, serverHost.c_str());
    to.port = port;
    return host ? enet_host_connect(host, &to, 2, 0) : nullptr;
  }
  /// Every event that arrived; a received message decoded (nullopt when it does not decode).
  void Service(const std::function<void(ENetEvent&, const ServerMessage*)>& on) {
    ENetEvent e;
    while (host && enet_host_service(host, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        auto d = DecodeServerMessage(ByteSpan(e.packet->data, e.packet->dataLength));
        on(e, d.ok() ? &*d.message : nullptr);
        enet_packet_destroy(e.packet);
      } else {
        on(e, nullptr);
      }
    }
  }
  std::string address;
  ENetHost* host = nullptr;
};

struct Options {
  std::string attack;
  std::string serverHost = "127.0.0.1";
  std::uint16_t port = 0;
  std::uint16_t port2 = 0;
  double seconds = 30;
  int addresses = 16;
  int perAddress = 16;
};

// ---- the real player's round trip ---------------------------------------------------------------

/// Create a room, join it by name from a second connection, relay an RPC; both follow redirects.
class Probe {
 public:
  explicit Probe(const Options& o) : o_(o), source_("127.0.0.1", 8) {}

  /// Runs one round trip to its end (at most `limit` seconds): true when the RPC arrived.
  bool Run(double limit, std::string& why) {
    ++round_;
    room_ = "probe-" + std::to_string(getpid()) + "-" + std::to_string(round_);
    Side master{"pm" + std::to_string(round_)}, joiner{"pj" + std::to_string(round_)};
    master.peer = source_.Connect(o_.serverHost, o_.port);
    joiner.peer = nullptr;
    master.request = [this](ENetPeer* p) { SendTo(p, CreateRoom{room_, true, false, 4, {}}); };
    joiner.request = [this](ENetPeer* p) { SendTo(p, JoinRoom{room_}); };
    auto t0 = Clock::now();
    bool heard = false;
    why = "time-out";
    while (Seconds(t0) < limit && !heard) {
      source_.Service([&](ENetEvent& e, const ServerMessage* m) {
        Side* side = e.peer == master.peer ? &master : e.peer == joiner.peer ? &joiner : nullptr;
        if (!side) return;
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
          SendTo(e.peer, HelloAs(side->user, side->token));
          side->request(e.peer);
        } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
          if (!side->moving) {
            why = side->user + " closed: " + std::string(ReasonName(ReasonFromCode(e.data)));
            side->peer = nullptr;
          }
          side->moving = false;
        } else if (m) {
          if (auto* r = std::get_if<Redirect>(m)) {
            side->token = r->token;
            side->moving = true;
            enet_peer_disconnect_later(side->peer, 0);
            side->peer = source_.Connect(r->host.empty() ? o_.serverHost : r->host, static_cast<std::uint16_t>(r->port));
          } else if (std::holds_alternative<JoinedRoom>(*m)) {
            side->inRoom = true;
            if (side == &master && !joiner.peer) joiner.peer = source_.Connect(o_.serverHost, o_.port);
          } else if (auto* f = std::get_if<CreateRoomFailed>(m)) {
            why = "create refused: " + f->text;
          } else if (auto* j = std::get_if<JoinRoomFailed>(m)) {
            why = "join refused: " + j->text;
          } else if (auto* rpc = std::get_if<RpcRelay>(m); rpc && side == &joiner) {
            heard = rpc->method == "Ping";
          }
        }
      });
      if (master.inRoom && joiner.inRoom && Seconds(t0) >= nextPing_) {
        SendTo(master.peer, RpcRequest{1, "Ping", RpcKind::All, Pack({Value(std::string("hi"))})});
        nextPing_ = Seconds(t0) + 0.2;
      }
      enet_host_flush(source_.host);
      usleep(1000);
    }
    nextPing_ = 0;
    for (Side* s : {&master, &joiner}) {
      if (s->peer) enet_peer_disconnect_now(s->peer, 0);
    }
    return heard;
  }

 private:
  struct Side {
    std::string user;
    ENetPeer* peer = nullptr;
    std::string token{};
    bool moving = false;
    bool inRoom = false;
    std::function<void(ENetPeer*)> request{};
  };
  const Options& o_;
  Source source_;
  int round_ = 0;
  std::string room_;
  double nextPing_ = 0;
};

// ---- attacks ------------------------------------------------------------------------------------

/// An attack is stepped over and over while it runs; `Line` says how it goes.
class Attack {
 public:
  virtual ~Attack() = default;
  virtual void Step(double now) = 0;
  virtual std::string Line() = 0;
};

/// Peers on many source addresses with a state per peer.
struct Crowd {
  struct Member {
    ENetPeer* peer = nullptr;
    bool connected = false;
    bool inRoom = false;
    double next = 0;
    std::string token;
  };
  Crowd(const Options& o, int addresses, int perAddress, enet_uint32 bandwidth = 0) {
    for (int a = 0; a < addresses; ++a) {
      sources.push_back(std::make_unique<Source>(SourceAddress(a), static_cast<std::size_t>(perAddress) + 4, bandwidth));
      members.emplace_back(static_cast<std::size_t>(perAddress));
    }
    (void)o;
  }
  std::vector<std::unique_ptr<Source>> sources;
  std::vector<std::vector<Member>> members;
  Member* Find(std::size_t source, ENetPeer* peer) {
    for (Member& m : members[source]) {
      if (m.peer == peer) return &m;
    }
    return nullptr;
  }
};

/// Masters of attack rooms: each creates a room and talks into it at its byte limit.
class Talkers {
 public:
  Talkers(const Options& o, int rooms, const std::string& prefix) : o_(o), source_(SourceAddress(250), static_cast<std::size_t>(rooms) + 2) {
    for (int i = 0; i < rooms; ++i) {
      peers_.push_back(source_.Connect(o.serverHost, o.port));
      names_.push_back(prefix + std::to_string(getpid()) + "-" + std::to_string(i));
    }
    inRoom_.assign(peers_.size(), false);
  }
  /// Calls of 4000 bytes, `perSecond` per master.
  void Step(double now, double perSecond, bool buffered = false) {
    source_.Service([&](ENetEvent& e, const ServerMessage* m) {
      auto it = std::find(peers_.begin(), peers_.end(), e.peer);
      if (it == peers_.end()) return;
      std::size_t i = static_cast<std::size_t>(it - peers_.begin());
      if (e.type == ENET_EVENT_TYPE_CONNECT) {
        SendTo(e.peer, HelloAs("talker" + std::to_string(i)));
        SendTo(e.peer, CreateRoom{names_[i], true, true, 30, {}});
      } else if (m && std::holds_alternative<JoinedRoom>(*m)) {
        inRoom_[i] = true;
      }
    });
    if (now >= next_) {
      for (std::size_t i = 0; i < peers_.size(); ++i) {
        if (!inRoom_[i]) continue;
        if (buffered) {
          if (sentBuffered_ < maxBuffered) {
            SendTo(peers_[i], RpcRequest{1, "Keep", buffered ? RpcKind::AllBuffered : RpcKind::All, Pack({Value(ByteArray(7900, 0x63))})});
            ++sentBuffered_;
          }
        } else {
          SendTo(peers_[i], RpcRequest{1, "Talk", RpcKind::All, Pack({Value(std::string(4000, 'x'))})});
        }
        ++sent;
      }
      next_ = now + 1.0 / perSecond;
    }
    enet_host_flush(source_.host);
  }
  bool ready() const { return std::all_of(inRoom_.begin(), inRoom_.end(), [](bool b) { return b; }); }
  std::size_t sent = 0;
  std::size_t maxBuffered = 0;

 private:
  const Options& o_;
  Source source_;
  std::vector<ENetPeer*> peers_;
  std::vector<std::string> names_;
  std::vector<bool> inRoom_;
  double next_ = 0;
  std::size_t sentBuffered_ = 0;
};

class SlowReaders : public Attack {
 public:
  explicit SlowReaders(const Options& o) : o_(o), talkers_(o, std::max(1, o.addresses * o.perAddress / 28), "slow-"), crowd_(o, o.addresses, o.perAddress, 1) {}
  void Step(double now) override {
    talkers_.Step(now, 60);
    if (!talkers_.ready()) return;
    for (std::size_t s = 0; s < crowd_.sources.size(); ++s) {
      Source& src = *crowd_.sources[s];
      for (auto& m : crowd_.members[s]) {
        if (!m.peer && now >= m.next) {
          m.peer = src.Connect(o_.serverHost, o_.port);
          m.inRoom = false;
        }
      }
      // Read and acknowledge only now and then: what the server sends piles up.
      if (now < nextRead_) {
        enet_host_flush(src.host);
        continue;
      }
      src.Service([&](ENetEvent& e, const ServerMessage* msg) {
        Crowd::Member* m = crowd_.Find(s, e.peer);
        if (!m) return;
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
          SendTo(e.peer, HelloAs("slow"));
          SendTo(e.peer, JoinRandom{});
        } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
          ++closed_;
          if (ReasonFromCode(e.data) == Reason::FellBehind) ++fellBehind_;
          m->peer = nullptr;
          m->next = now + 0.5;
        } else if (msg && std::holds_alternative<JoinedRoom>(*msg)) {
          m->inRoom = true;
          ++joined_;
        }
      });
    }
    if (now >= nextRead_) nextRead_ = now + 1;
  }
  std::string Line() override {
    return "talked=" + std::to_string(talkers_.sent) + " joined=" + std::to_string(joined_) +
           " closed=" + std::to_string(closed_) + " fell_behind=" + std::to_string(fellBehind_);
  }

 private:
  const Options& o_;
  Talkers talkers_;
  Crowd crowd_;
  double nextRead_ = 0;
  std::size_t joined_ = 0, closed_ = 0, fellBehind_ = 0;
};

class JoinCyclers : public Attack {
 public:
  explicit JoinCyclers(const Options& o) : o_(o), owner_(o, 1, "cache-"), crowd_(o, o.addresses, o.perAddress) {
    owner_.maxBuffered = 2 * 1024 * 1024 / 7950;  // about the room cache's byte limit
  }
  void Step(double now) override {
    owner_.Step(now, 30, true);
    if (!owner_.ready()) return;
    for (std::size_t s = 0; s < crowd_.sources.size(); ++s) {
      Source& src = *crowd_.sources[s];
      const bool deaf = s % 2 == 1;
      for (auto& m : crowd_.members[s]) {
        if (!m.peer && now >= m.next) m.peer = src.Connect(o_.serverHost, o_.port);
        if (m.connected && now >= m.next) {
          SendTo(m.peer, JoinRandom{});
          SendTo(m.peer, LeaveRoom{});
          ++cycles_;
          m.next = now + 0.05;
        }
      }
      auto on = [&](ENetEvent& e, const ServerMessage* msg) {
        Crowd::Member* m = crowd_.Find(s, e.peer);
        if (!m) return;
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
          SendTo(e.peer, HelloAs("cycler"));
          m->connected = true;
        } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
          ++closed_;
          if (ReasonFromCode(e.data) == Reason::FellBehind) ++fellBehind_;
          *m = Crowd::Member{};
          m->next = now + 0.5;
        } else if (msg && std::holds_alternative<JoinRandomFailed>(*msg)) {
          ++refused_;
        }
      };
      // A deaf machine reads (and so acknowledges) only its connects and closes, once a second.
      if (!deaf || now >= nextDeafRead_) src.Service(on);
      enet_host_flush(src.host);
    }
    if (now >= nextDeafRead_) nextDeafRead_ = now + 1;
  }
  std::string Line() override {
    return "cache_calls=" + std::to_string(owner_.sent) + " cycles=" + std::to_string(cycles_) +
           " join_refused=" + std::to_string(refused_) + " closed=" + std::to_string(closed_) +
           " fell_behind=" + std::to_string(fellBehind_);
  }

 private:
  const Options& o_;
  Talkers owner_;
  Crowd crowd_;
  double nextDeafRead_ = 0;
  std::size_t cycles_ = 0, refused_ = 0, closed_ = 0, fellBehind_ = 0;
};

class ConnectFlood : public Attack {
 public:
  explicit ConnectFlood(const Options& o) {
    to_.sin_family = AF_INET;
    to_.sin_addr.s_addr = htonl(HostOrder(o.serverHost));
    to_.sin_port = htons(o.port);
    for (int i = 0; i < o.addresses; ++i) {
      const int fd = attacks::BoundSocket(HostOrder(SourceAddress(i)));
      if (fd >= 0) sockets_.push_back(fd);
    }
  }
  ~ConnectFlood() override {
    for (int fd : sockets_) close(fd);
  }
  void Step(double) override {
    for (int round = 0; round < 20; ++round) {
      for (int fd : sockets_) {
        const attacks::ConnectDatagram d = attacks::MakeConnectDatagram(static_cast<enet_uint32>(random_()));
        if (sendto(fd, &d, sizeof d, 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_) > 0) ++sent_;
      }
    }
    // Drain what the server answers, so that the sockets' buffers do not stop the flood.
    char buf[2048];
    for (int fd : sockets_) {
      while (recv(fd, buf, sizeof buf, 0) > 0) ++answers_;
    }
  }
  std::string Line() override {
    return "addresses=" + std::to_string(sockets_.size()) + " connect_requests=" + std::to_string(sent_) +
           " answers=" + std::to_string(answers_);
  }

 private:
  sockaddr_in to_{};
  std::vector<int> sockets_;
  std::mt19937 random_{11};
  std::size_t sent_ = 0, answers_ = 0;
};

class TokenAbuse : public Attack {
 public:
  explicit TokenAbuse(const Options& o) : o_(o), owner_(o2(o), 1, "hoard-"), crowd_(o, o.addresses, o.perAddress) {}
  void Step(double now) override {
    owner_.Step(now, 0.5);
    if (!owner_.ready()) return;
    for (std::size_t s = 0; s < crowd_.sources.size(); ++s) {
      Source& src = *crowd_.sources[s];
      // A third of the machines forge tokens, a third replay the one real token they saw, a
      // third hoard: ask for a join at the first worker and never follow.
      const int kind = static_cast<int>(s % 3);
      for (auto& m : crowd_.members[s]) {
        if (!m.peer && now >= m.next) {
          const bool atRoomsWorker = kind != 2;
          m.peer = src.Connect(o_.serverHost, atRoomsWorker && o_.port2 ? o_.port2 : o_.port);
        }
      }
      src.Service([&](ENetEvent& e, const ServerMessage* msg) {
        Crowd::Member* m = crowd_.Find(s, e.peer);
        if (!m) return;
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
          std::string token;
          if (kind == 0) token = Forged();
          if (kind == 1) token = seen_.empty() ? Forged() : seen_;
          SendTo(e.peer, HelloAs("tokens", token));
          SendTo(e.peer, JoinRandom{});
          ++tried_;
        } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
          *m = Crowd::Member{};
          m->next = now + 0.2;
        } else if (msg) {
          if (auto* r = std::get_if<Redirect>(msg)) {
            ++hoarded_;
            if (seen_.empty()) seen_ = r->token;
          } else if (std::holds_alternative<JoinedRoom>(*msg)) {
            ++joined_;
            // Forgers and replayers leave and come back with a fresh connection.
            if (kind != 2) enet_peer_disconnect_later(e.peer, 0);
          } else if (std::holds_alternative<JoinRandomFailed>(*msg) || std::holds_alternative<Refusal>(*msg)) {
            ++refused_;
            if (kind != 2) enet_peer_disconnect_later(e.peer, 0);
          }
        }
      });
      enet_host_flush(src.host);
    }
  }
  std::string Line() override {
    return "hellos_with_tokens=" + std::to_string(tried_) + " tokens_hoarded=" + std::to_string(hoarded_) +
           " joined=" + std::to_string(joined_) + " refused=" + std::to_string(refused_);
  }

 private:
  static Options o2(const Options& o) {
    Options c = o;
    if (o.port2) c.port = o.port2;
    return c;
  }
  std::string Forged() {
    std::string t(24, 'a');
    for (char& c : t) c = static_cast<char>('a' + random_() % 26);
    return t;
  }
  const Options& o_;
  Talkers owner_;
  Crowd crowd_;
  std::string seen_;
  std::mt19937 random_{5};
  std::size_t tried_ = 0, hoarded_ = 0, joined_ = 0, refused_ = 0;
};

class Oversized : public Attack {
 public:
  explicit Oversized(const Options& o) : o_(o) {
    for (int a = 0; a < o.addresses; ++a) {
      // Even machines send past the limit straight; odd ones withhold fragments through a relay.
      const bool withhold = a % 2 == 1;
      Machine m;
      m.source = std::make_unique<Source>(withhold ? "127.0.0.1" : SourceAddress(a), static_cast<std::size_t>(o.perAddress) + 4);
      if (withhold) m.thief = std::make_unique<attacks::FragmentThief>(HostOrder(SourceAddress(a)), HostOrder(o.serverHost), o.port);
      m.peers.assign(static_cast<std::size_t>(o.perAddress), nullptr);
      machines_.push_back(std::move(m));
    }
  }
  void Step(double now) override {
    for (Machine& m : machines_) {
      for (ENetPeer*& p : m.peers) {
        if (!p) p = m.source->Connect(m.thief ? "127.0.0.1" : o_.serverHost, m.thief ? m.thief->port() : o_.port);
      }
      if (m.thief) m.thief->Pump();
      m.source->Service([&](ENetEvent& e, const ServerMessage*) {
        auto it = std::find(m.peers.begin(), m.peers.end(), e.peer);
        if (it == m.peers.end()) return;
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
          SendTo(e.peer, HelloAs("big"));
          // Past the client limit (straight), or within it but never whole (withheld).
          Bytes big(m.thief ? 12 * 1024 : 256 * 1024, 0x42);
          big[0] = static_cast<std::uint8_t>(Op::RpcRequest);
          for (int i = 0; i < 3; ++i) enet_peer_send(e.peer, 0, enet_packet_create(big.data(), big.size(), ENET_PACKET_FLAG_RELIABLE));
          sent_ += 3;
        } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
          ++closed_;
          *it = nullptr;
        }
      });
      enet_host_flush(m.source->host);
      if (m.thief) m.thief->Pump();
    }
    (void)now;
  }
  std::string Line() override {
    std::size_t stolen = 0;
    for (Machine& m : machines_) stolen += m.thief ? m.thief->stolen() : 0;
    return "big_messages=" + std::to_string(sent_) + " fragments_withheld=" + std::to_string(stolen) +
           " closed=" + std::to_string(closed_);
  }

 private:
  struct Machine {
    std::unique_ptr<Source> source;
    std::unique_ptr<attacks::FragmentThief> thief;
    std::vector<ENetPeer*> peers;
  };
  const Options& o_;
  std::vector<Machine> machines_;
  std::size_t sent_ = 0, closed_ = 0;
};

class Churn : public Attack {
 public:
  explicit Churn(const Options& o) : o_(o), crowd_(o, o.addresses, o.perAddress) {}
  void Step(double now) override {
    for (std::size_t s = 0; s < crowd_.sources.size(); ++s) {
      Source& src = *crowd_.sources[s];
      for (auto& m : crowd_.members[s]) {
        if (!m.peer && now >= m.next) {
          m.peer = src.Connect(o_.serverHost, o_.port);
          // Replaced after 2 to 9 s, well before any idle limit.
          m.next = now + 2 + static_cast<double>(random_() % 7000) / 1000;
          ++opened_;
        } else if (m.peer && m.connected && now >= m.next) {
          enet_peer_disconnect_now(m.peer, 0);
          m = Crowd::Member{};
        }
      }
      src.Service([&](ENetEvent& e, const ServerMessage*) {
        Crowd::Member* m = crowd_.Find(s, e.peer);
        if (!m) return;
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
          SendTo(e.peer, HelloAs("churn"));
          m->connected = true;
        } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
          ++closedByServer_;
          const double next = m->next;
          *m = Crowd::Member{};
          m->next = std::min(next, now + 0.5);
        }
      });
      enet_host_flush(src.host);
    }
  }
  std::string Line() override {
    std::size_t open = 0;
    for (auto& ms : crowd_.members) {
      for (auto& m : ms) open += m.connected ? 1 : 0;
    }
    return "open=" + std::to_string(open) + " opened=" + std::to_string(opened_) +
           " closed_by_server=" + std::to_string(closedByServer_);
  }

 private:
  const Options& o_;
  Crowd crowd_;
  std::mt19937 random_{3};
  std::size_t opened_ = 0, closedByServer_ = 0;
};

std::unique_ptr<Attack> Make(const Options& o) {
  if (o.attack == "slow-reader") return std::make_unique<SlowReaders>(o);
  if (o.attack == "join-cycle") return std::make_unique<JoinCyclers>(o);
  if (o.attack == "connect-flood") return std::make_unique<ConnectFlood>(o);
  if (o.attack == "tokens") return std::make_unique<TokenAbuse>(o);
  if (o.attack == "oversized") return std::make_unique<Oversized>(o);
  if (o.attack == "churn") return std::make_unique<Churn>(o);
  if (o.attack == "none") return nullptr;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ATTACK --server HOST:PORT [--port2 P] [--seconds S] [--addresses N] [--per-address K]\n", argv[0]);
    return 2;
  }
  o.attack = argv[1];
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string key = argv[i], value = argv[i + 1];
    if (key == "--server") {
      o.serverHost = value.substr(0, value.rfind(':'));
      o.port = static_cast<std::uint16_t>(std::atoi(value.substr(value.rfind(':') + 1).c_str()));
    } else if (key == "--port2") {
      o.port2 = static_cast<std::uint16_t>(std::atoi(value.c_str()));
    } else if (key == "--seconds") {
      o.seconds = std::atof(value.c_str());
    } else if (key == "--addresses") {
      o.addresses = std::atoi(value.c_str());
    } else if (key == "--per-address") {
      o.perAddress = std::atoi(value.c_str());
    } else {
      std::fprintf(stderr, "unknown option %s\n", key.c_str());
      return 2;
    }
  }
  if (o.port == 0 || (o.attack != "none" && !Make(o))) {
    std::fprintf(stderr, "need a known attack and --server HOST:PORT\n");
    return 2;
  }
  enet_initialize();
  // The attack runs on a thread of its own, so that it goes on while a probe waits.
  std::atomic<bool> stop{false};
  std::thread attacker([&] {
    std::unique_ptr<Attack> attack = Make(o);
    auto a0 = Clock::now();
    double nextLine = 1;
    while (!stop.load()) {
      const double now = Seconds(a0);
      if (attack) attack->Step(now);
      if (now >= nextLine) {
        std::printf("%.0f %s\n", now, attack ? attack->Line().c_str() : "");
        std::fflush(stdout);
        nextLine += 1;
      }
      usleep(200);
    }
  });
  Probe probe(o);
  std::size_t ok = 0, failed = 0, lateFailed = 0;
  auto t0 = Clock::now();
  usleep(3000000);
  while (Seconds(t0) < o.seconds) {
    const double now = Seconds(t0);
    std::string why;
    const auto p0 = Clock::now();
    if (probe.Run(5, why)) {
      ++ok;
      std::printf("%.1f probe ok %.0f ms\n", now, Seconds(p0) * 1000);
    } else {
      ++failed;
      if (now > o.seconds / 2) ++lateFailed;
      std::printf("%.1f probe FAILED (%s)\n", now, why.c_str());
    }
    std::fflush(stdout);
    usleep(2000000);
  }
  stop.store(true);
  attacker.join();
  std::printf("probes ok=%zu failed=%zu late_failed=%zu\n", ok, failed, lateFailed);
  enet_deinitialize();
  return ok > 0 && lateFailed == 0 ? 0 : 1;
}
