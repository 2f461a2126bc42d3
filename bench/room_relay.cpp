// R rooms of 30 clients streaming avatar state at 10 Hz through one room server over ENet on
// loopback. The server runs on its own thread (one core); the clients are protocol-level bots
// on the benchmark's thread, several hundred per UDP socket.
//
// Reported per run: the rooms; stream updates the server received per second; entries it
// relayed per second; datagrams it sent per second (stream batches and time replies); batches
// each recipient got per second; the relay latency from a bot writing its update to another
// bot's socket receiving the batch that holds it, at p50 and p99 (one listening bot per room,
// so this includes up to a round of the load generator on each side); how long entries waited
// in the server for their batch (p50/p99, 0.25 ms steps); the share of its core the server
// thread used; and how far apart the bots' server-clock estimates were. Also the UDP datagrams
// and system calls of the server's socket, its rounds, and the stream batches and datagrams
// it sends per second of its own CPU time. `sustained` is 1 when
// every recipient got its batches at the full rate and the p99 latency stayed under 5 ms.

#include "net/EnetTransport.h"
#include "net/MessageCodec.h"
#include "net/RoomServer.h"
#include "net/ServerClock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sched.h>

#include <time.h>

namespace {

using namespace scramble;
using namespace scramble::net;
using SteadyClock = std::chrono::steady_clock;

constexpr int kPlayersPerRoom = 30;
constexpr int kStreamRate = 10;
constexpr int kBotsPerSocket = 500;

/// Pins the calling thread to the CPU named by an environment variable, if it is set.
void PinTo(const char* variable) {
  const char* cpu = std::getenv(variable);
  if (!cpu || !*cpu) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(std::atoi(cpu), &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

struct Bot {
  std::unique_ptr<ClientConnection> conn;
  ServerClock clock;
  bool welcomed = false;
  bool joined = false;
  bool asked = false;
  std::int32_t actor = 0;
  double phase = 0;
  double nextPing = 0;
  long long lastTick = -1;
  bool listens = false;  // decodes its batches and records latencies
  std::uint64_t batches = 0;
};

class Load {
 public:
  explicit Load(int rooms) : rooms_(rooms) {
    ServerSettings settings;
    settings.log = [](std::string_view) {};
    settings.maxRooms = static_cast<std::uint32_t>(rooms + 10);
    std::size_t total = static_cast<std::size_t>(rooms) * kPlayersPerRoom;
    // Every bot connects from loopback: one address for the per-address limits.
    settings.maxConnections = static_cast<std::uint32_t>(total + 16);
    settings.maxConnectionsPerAddress = settings.maxConnections;
    settings.connectsPerSecondPerAddress = 1e6;
    settings.connectBurstPerAddress = 1e6;
    host_ = std::make_unique<EnetServerHost>(
        0,
        [&](ServerLink& link) {
          auto s = std::make_unique<RoomServer>(settings, link);
          server_ = s.get();
          return s;
        },
        total + 16);
    // SCRAMBLE_BENCH_ROUND_INTERVAL (seconds) sets the server's round interval.
    if (const char* ri = std::getenv("SCRAMBLE_BENCH_ROUND_INTERVAL")) host_->SetRoundInterval(std::atof(ri));
    serverThread_ = std::thread([this] {
      PinTo("SCRAMBLE_BENCH_SERVER_CPU");
      // EnetServerHost::Run, with a reading of the thread's CPU time and of the counters after
      // every round: the benchmark's thread reads the copies under the lock, never the live ones.
      while (!stop_.load(std::memory_order_relaxed)) {
        host_->Service(1);
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        std::lock_guard lock(countersMutex_);
        serverCpu_ = static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
        serverStats_ = server_->stats();
        hostStats_ = host_->stats();
      }
    });
    PinTo("SCRAMBLE_BENCH_LOAD_CPU");
    for (std::size_t i = 0; i < total; i += kBotsPerSocket) {
      sockets_.push_back(std::make_unique<EnetClientHost>(std::min<std::size_t>(kBotsPerSocket, total - i)));
    }
    bots_.resize(total);
    for (std::size_t i = 0; i < total; ++i) bots_[i].listens = i % kPlayersPerRoom == 1;
  }

  ~Load() {
    bots_.clear();
    stop_ = true;
    serverThread_.join();
  }

  double Now() const { return std::chrono::duration<double>(SteadyClock::now() - start_).count(); }

  /// Connects every bot, fills the rooms one after the other, and creates one avatar per bot.
  bool SetUp() {
    double deadline = Now() + 60;
    // Players arrive in waves, as they would: a few thousand handshakes in one instant would
    // overflow the server's socket buffer before it could answer them.
    constexpr std::size_t kWave = 100;
    for (std::size_t first = 0; first < bots_.size() && Now() < deadline; first += kWave) {
      std::size_t end = std::min(bots_.size(), first + kWave);
      for (std::size_t i = first; i < end; ++i) {
        std::string error;
        bots_[i].conn = sockets_[i / kBotsPerSocket]->Connect(RegionAddress{"127.0.0.1", host_->port()}, error);
      }
      auto welcomed = [&] {
        for (std::size_t i = first; i < end; ++i) {
          if (!bots_[i].welcomed) return false;
        }
        return true;
      };
      while (!welcomed() && Now() < deadline) Round(false);
    }
    // Room r is created by bot r*30 and filled by random joins: the oldest room with space
    // is always the newest one, so the joiners of room r arrive after its creator.
    for (int r = 0; r < rooms_ && Now() < deadline; ++r) {
      Bot& creator = bots_[static_cast<std::size_t>(r) * kPlayersPerRoom];
      while (!creator.welcomed && Now() < deadline) Round(false);
      Send(creator, CreateRoom{"bench-" + std::to_string(r), true, true, kPlayersPerRoom, {}});
      while (!creator.joined && Now() < deadline) Round(false);
      for (int i = 1; i < kPlayersPerRoom; ++i) {
        Bot& b = bots_[static_cast<std::size_t>(r) * kPlayersPerRoom + i];
        while (!b.welcomed && Now() < deadline) Round(false);
        Send(b, JoinRandom{});
      }
      auto filled = [&] {
        for (int i = 0; i < kPlayersPerRoom; ++i) {
          if (!bots_[static_cast<std::size_t>(r) * kPlayersPerRoom + i].joined) return false;
        }
        return true;
      };
      while (!filled() && Now() < deadline) Round(false);
    }
    std::size_t welcomed = 0, joined = 0;
    for (Bot& b : bots_) {
      welcomed += b.welcomed;
      joined += b.joined;
    }
    if (joined != bots_.size()) {
      std::fprintf(stderr, "set-up: %zu of %zu bots welcomed, %zu in rooms after %.1f s\n", welcomed, bots_.size(), joined, Now());
      return false;
    }
    for (Bot& b : bots_) {
      Send(b, InstantiateRequest{b.actor * kViewsPerActor + 1, "Avatar", {}, Quaternion{1, 0, 0, 0}});
    }
    return true;
  }

  /// Streams for `seconds`; measures when `measure`.
  void Run(double seconds, bool measure) {
    measuring_ = measure;
    double end = Now() + seconds;
    rounds_ = 0;
    while (Now() < end) {
      Round(true);
      ++rounds_;
    }
    measuring_ = false;
  }
  long rounds() const { return rounds_; }
  /// How far apart the bots' estimates of the server clock are, seconds.
  double ClockSpread() {
    double lo = 1e9, hi = -1e9;
    for (Bot& b : bots_) {
      double err = b.clock.Now(Now()) - host_->Now();
      lo = std::min(lo, err);
      hi = std::max(hi, err);
    }
    return hi - lo;
  }

  std::vector<double>& latencies() { return latencies_; }
  std::uint64_t batchesToListeners() const {
    std::uint64_t n = 0;
    for (auto& b : bots_) n += b.batches;
    return n;
  }
  std::uint64_t listeners() const {
    return static_cast<std::uint64_t>(std::count_if(bots_.begin(), bots_.end(), [](auto& b) { return b.listens; }));
  }
  ServerStats serverStats() {
    std::lock_guard lock(countersMutex_);
    return serverStats_;
  }
  double serverCpu() {
    std::lock_guard lock(countersMutex_);
    return serverCpu_;
  }
  EnetServerHost::Stats hostStats() {
    std::lock_guard lock(countersMutex_);
    return hostStats_;
  }
  void ResetCounts() {
    latencies_.clear();
    for (auto& b : bots_) b.batches = 0;
  }

 private:
  template <class M>
  void Send(Bot& b, const M& m, Channel channel = Channel::Reliable) {
    b.conn->Send(channel, Encode(m));
  }

  void Round(bool streaming) {
    for (auto& s : sockets_) s->Service();
    double now = Now();
    for (Bot& b : bots_) {
      if (!b.conn) continue;
      events_.clear();
      b.conn->Poll(now, events_);
      for (TransportEvent& e : events_) Handle(b, e);
      if (!b.welcomed) continue;
      if (now >= b.nextPing) {
        Send(b, TimeRequest{Now()}, Channel::Unreliable);
        b.nextPing = now + (b.clock.sampleCount() < 4 ? 0.05 : 1.0);  // as the game's client
      }
      if (streaming && b.joined) {
        // Every bot writes on the ticks of the server clock, as the game's clients do.
        auto tick = static_cast<long long>(std::floor(b.clock.Now(now) * kStreamRate - b.phase));
        if (tick != b.lastTick) {
          b.lastTick = tick;
          ValueList avatar{Value(Now()), Value(Vector3{1, 2, 3}), Value(90.0f), Value(Vector3{0.5f, 3, 0.5f}),
                           Value(true), Value(false), Value(false)};
          // In the compact form, as the game's clients write their entries.
          Send(b, StreamUpdate{{StreamEntry{b.actor * kViewsPerActor + 1, PackCompact(avatar)}}}, Channel::Unreliable);
        }
      }
    }
    for (auto& s : sockets_) s->Flush();
  }

  void Handle(Bot& b, TransportEvent& e) {
    if (e.type == TransportEvent::Type::Connected) {
      Send(b, Hello{kProtocolVersion, "bench", "bot", "bot"});
      return;
    }
    if (e.type != TransportEvent::Type::Received || e.data.empty()) return;
    if (e.data[0] == static_cast<std::uint8_t>(Op::StreamBatch)) {
      if (!b.listens) return;
      ++b.batches;
      if (!measuring_) return;
      auto d = DecodeServerMessage(e.data);
      if (!d.ok()) return;
      for (auto& entry : std::get<StreamBatch>(*d.message).entries) {
        ValueList v = Unpack(entry.values);
        if (!v.empty()) latencies_.push_back(e.receivedAt - *v[0].As<double>());
      }
      return;
    }
    auto d = DecodeServerMessage(e.data);
    if (!d.ok()) return;
    if (auto* w = std::get_if<Welcome>(&*d.message)) {
      b.welcomed = true;
      b.clock.Seed(e.receivedAt, w->serverTime);
    } else if (auto* j = std::get_if<JoinedRoom>(&*d.message)) {
      b.joined = true;
      b.actor = j->localActor;
      b.phase = static_cast<double>(j->streamPhase & 0xFFFF) / 65536.0;
    } else if (auto* t = std::get_if<TimeReply>(&*d.message)) {
      b.clock.AddSample(t->clientTime, e.receivedAt, t->serverTime);
    }
  }

  int rooms_;
  SteadyClock::time_point start_ = SteadyClock::now();
  std::unique_ptr<EnetServerHost> host_;
  RoomServer* server_ = nullptr;
  std::atomic<bool> stop_{false};
  std::mutex countersMutex_;  // guards the three copies below
  double serverCpu_ = 0;
  ServerStats serverStats_;
  EnetServerHost::Stats hostStats_;
  std::thread serverThread_;
  std::vector<std::unique_ptr<EnetClientHost>> sockets_;
  std::vector<Bot> bots_;
  std::vector<TransportEvent> events_;
  std::vector<double> latencies_;
  bool measuring_ = false;
  long rounds_ = 0;
};

/// A percentile of the server's stream-wait histogram between two readings, in seconds.
double ServerWaitPercentile(const ServerStats& a, const ServerStats& b, double p) {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < b.streamWaits.size(); ++i) total += b.streamWaits[i] - a.streamWaits[i];
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < b.streamWaits.size(); ++i) {
    seen += b.streamWaits[i] - a.streamWaits[i];
    if (static_cast<double>(seen) >= p * static_cast<double>(total)) return (i + 1) * ServerStats::kStreamWaitStep;
  }
  return 0;
}

double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  auto k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

void BM_RoomRelay(benchmark::State& state) {
  const int rooms = static_cast<int>(state.range(0));
  const double window = 5;
  for (auto _ : state) {
    Load load(rooms);
    if (!load.SetUp()) {
      state.SkipWithError("the rooms could not be filled");
      return;
    }
    load.Run(2, false);  // clocks settle, the server learns who streams
    load.ResetCounts();
    ServerStats s0 = load.serverStats();
    double cpu0 = load.serverCpu();
    EnetServerHost::Stats h0 = load.hostStats();
    auto t0 = SteadyClock::now();
    load.Run(window, true);
    state.counters["clock_spread_ms"] = load.ClockSpread() * 1000;
    double elapsed = std::chrono::duration<double>(SteadyClock::now() - t0).count();
    ServerStats s1 = load.serverStats();
    double cpu1 = load.serverCpu();
    EnetServerHost::Stats h1 = load.hostStats();
    state.SetIterationTime(elapsed);

    auto& lat = load.latencies();
    double p50 = Percentile(lat, 0.50) * 1000;
    double p99 = Percentile(lat, 0.99) * 1000;
    double expectedBatches = kStreamRate * elapsed * static_cast<double>(load.listeners());
    double batchRate = static_cast<double>(load.batchesToListeners()) / expectedBatches;
    state.counters["rooms"] = rooms;
    state.counters["server_core_busy"] = (cpu1 - cpu0) / elapsed;
    state.counters["client_rounds_per_s"] = static_cast<double>(load.rounds()) / elapsed;
    state.counters["updates_in_per_s"] = static_cast<double>(s1.messagesIn - s0.messagesIn) / elapsed;
    state.counters["entries_relayed_per_s"] =
        static_cast<double>(s1.streamEntriesIn - s0.streamEntriesIn) * (kPlayersPerRoom - 1) / elapsed;
    state.counters["datagrams_out_per_s"] = static_cast<double>(h1.datagramsOut - h0.datagramsOut) / elapsed;
    state.counters["udp_out_per_s"] = static_cast<double>(h1.udpDatagramsOut - h0.udpDatagramsOut) / elapsed;
    state.counters["udp_in_per_s"] = static_cast<double>(h1.udpDatagramsIn - h0.udpDatagramsIn) / elapsed;
    state.counters["send_calls_per_s"] = static_cast<double>(h1.sendCalls - h0.sendCalls) / elapsed;
    state.counters["recv_calls_per_s"] = static_cast<double>(h1.receiveCalls - h0.receiveCalls) / elapsed;
    state.counters["rounds_per_s"] = static_cast<double>(h1.rounds - h0.rounds) / elapsed;
    // What one full core of the server would relay at this cost: to set against the raw UDP
    // limit of the same core (udp_limit in the shared tools).
    state.counters["batches_out_per_core_s"] =
        static_cast<double>(s1.streamBatchesOut - s0.streamBatchesOut) / (cpu1 - cpu0);
    state.counters["udp_out_per_core_s"] = static_cast<double>(h1.udpDatagramsOut - h0.udpDatagramsOut) / (cpu1 - cpu0);
    state.counters["batches_per_recipient_per_s"] = batchRate * kStreamRate;
    state.counters["server_wait_p50_ms"] = ServerWaitPercentile(s0, s1, 0.50) * 1000;
    state.counters["server_wait_p99_ms"] = ServerWaitPercentile(s0, s1, 0.99) * 1000;
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
    state.counters["sustained"] = (batchRate > 0.95 && batchRate < 1.1 && p99 < 5) ? 1 : 0;
  }
}

BENCHMARK(BM_RoomRelay)->Arg(10)->Arg(50)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
