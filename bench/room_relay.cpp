// R rooms of 30 clients streaming avatar state at 10 Hz through one room server process of W
// workers over ENet on loopback. Each worker is a thread with its own ENet host and port; the
// clients are protocol-level bots, several hundred per UDP socket, spread over load threads.
// Room r lives on worker r mod W: its bots connect there (a bot that is redirected follows). A
// worker with more bots than one ENet host takes runs several hosts on its one thread; a room's
// bots connect to one of them, in turn.
//
// Reported per run: the rooms and workers; stream updates the servers received per second;
// entries relayed per second; datagrams sent per second (stream batches and time replies);
// batches each recipient got per second; the relay latency from a bot writing its update to
// another bot's socket receiving the batch that holds it, at p50 and p99 (one listening bot per
// room, so this includes up to a round of the load generator on each side); how long entries
// waited in the server for their batch (p50/p99, 0.25 ms steps); the share of the server's
// cores that its workers used; and how far apart the bots' server-clock estimates were. Also
// the UDP datagrams and system calls of the servers' sockets, their rounds, and the stream
// batches and datagrams sent per second of the workers' CPU time. `sustained` is 1 when every
// recipient got its batches at the full rate and the p99 latency stayed under 5 ms.
//
// Environment:
//   SCRAMBLE_BENCH_SERVER_CPU   CPUs for the workers, comma-separated (worker i on the
//                               i-th mod their number): "10" puts every worker on one core
//   SCRAMBLE_BENCH_LOAD_CPU     CPUs for the load threads, comma-separated (one thread each)
//   SCRAMBLE_BENCH_ROUND_INTERVAL  the server hosts' least time between rounds, seconds
//   SCRAMBLE_UDP_LIMIT          path of the shared tools' udp_limit: run in the same run, right
//                               after the measurement, on the first server CPU, with the
//                               relay's mean datagram size and a fan-out of 29; the ratio of
//                               the relay's UDP datagrams out per core to its figure is reported
//
// Arguments: rooms, workers, batched (1: the server hosts batch their sockets' datagrams, as
// they always do; 0: one system call per datagram, to show what the batching is worth).

#include "net/server/EnetTransport.h"
#include "net/wire/MessageCodec.h"
#include "net/client/ServerClock.h"
#include "net/server/RedisDirectory.h"
#include "net/server/ServerWorkers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace {

using namespace scramble;
using namespace scramble::net;
using SteadyClock = std::chrono::steady_clock;

constexpr int kPlayersPerRoom = 30;
constexpr int kStreamRate = 10;
constexpr int kBotsPerSocket = 500;

/// The CPUs listed in an environment variable ("10,11,12"); empty if it is not set.
std::vector<int> CpusOf(const char* variable) {
  std::vector<int> cpus;
  const char* text = std::getenv(variable);
  if (!text) return cpus;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (!item.empty()) cpus.push_back(std::atoi(item.c_str()));
  }
  return cpus;
}

void PinTo(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

struct Bot {
  std::unique_ptr<ClientConnection> conn;
  std::size_t socket = 0;
  ServerClock clock;
  bool welcomed = false;
  bool joined = false;
  std::int32_t actor = 0;
  double phase = 0;
  double nextPing = 0;
  long long lastTick = -1;
  bool listens = false;  // decodes its batches and records latencies
  std::uint64_t batches = 0;
  std::string token;                    // of the redirect being followed
  std::optional<ClientMessage> request;  // sent again after a redirect
};

/// The bots and sockets one load thread drives.
struct Slice {
  std::size_t firstSocket = 0, endSocket = 0;
  std::size_t firstBot = 0, endBot = 0;
  std::vector<double> latencies;
  std::vector<TransportEvent> events;
  long rounds = 0;
};

class Load {
 public:
  Load(int rooms, int workers, bool batched) : rooms_(rooms) {
    ServerSettings settings;
    settings.log = [](std::string_view) {};
    settings.maxRooms = static_cast<std::uint32_t>(rooms + 10);
    std::size_t total = static_cast<std::size_t>(rooms) * kPlayersPerRoom;
    std::size_t perWorker = (total + workers - 1) / workers + 64;
    // Every bot connects from loopback: one address for the per-address limits.
    settings.maxConnections = static_cast<std::uint32_t>(perWorker);
    settings.maxConnectionsPerAddress = settings.maxConnections;
    settings.connectsPerSecondPerAddress = 1e6;
    settings.connectBurstPerAddress = 1e6;
    settings.maxHalfOpenPerAddress = 4000;  // thousands of handshakes at once from one address
    settings.maxHalfOpen = 4000;
    WorkerOptions options;
    options.workers = static_cast<std::size_t>(workers);
    options.settings = settings;
    // Past one ENet host's peers a worker runs several hosts (ports) on its one thread.
    options.hostPeers = settings.maxConnections + 16;
    if (const char* ri = std::getenv("SCRAMBLE_BENCH_ROUND_INTERVAL")) options.roundInterval = std::atof(ri);
    options.socketBatching = batched;
    serverCpus_ = CpusOf("SCRAMBLE_BENCH_SERVER_CPU");
    options.onThreadStart = [this](std::size_t worker) {
      if (!serverCpus_.empty()) PinTo(serverCpus_[worker % serverCpus_.size()]);
    };
    // SCRAMBLE_BENCH_REDIS=HOST:PORT: the workers' directory is a region's in that Redis (the
    // relay must not notice).
    RedisDirectory* redis = nullptr;
    if (const char* at = std::getenv("SCRAMBLE_BENCH_REDIS")) {
      RedisSettings rs;
      std::string text = at;
      rs.host = text.substr(0, text.rfind(':'));
      rs.port = static_cast<std::uint16_t>(std::atoi(text.substr(text.rfind(':') + 1).c_str()));
      rs.region = "relay" + std::to_string(getpid());
      options.directory = [rs, &redis](std::size_t n, RoomDirectory::Limits limits) -> std::unique_ptr<RoomDirectory> {
        auto d = std::make_unique<RedisDirectory>(n, limits, rs, [](const std::string&, const std::string&) {});
        redis = d.get();
        return d;
      };
    }
    server_ = std::make_unique<ServerWorkers>(std::move(options));
    if (redis) {
      std::string error;
      if (!redis->Start(error)) std::fprintf(stderr, "bench_room_relay: %s\n", error.c_str());
    }
    server_->Start();
    loadCpus_ = CpusOf("SCRAMBLE_BENCH_LOAD_CPU");
    if (!loadCpus_.empty()) PinTo(loadCpus_[0]);
    for (std::size_t i = 0; i < total; i += kBotsPerSocket) {
      sockets_.push_back(std::make_unique<EnetClientHost>(std::min<std::size_t>(kBotsPerSocket, total - i)));
    }
    bots_.resize(total);
    for (std::size_t i = 0; i < total; ++i) {
      bots_[i].listens = i % kPlayersPerRoom == 1;
      bots_[i].socket = i / kBotsPerSocket;
    }
    // One slice per load CPU (at least one), whole sockets each.
    std::size_t threads = std::max<std::size_t>(1, std::min(loadCpus_.size(), sockets_.size()));
    for (std::size_t t = 0; t < threads; ++t) {
      Slice s;
      s.firstSocket = sockets_.size() * t / threads;
      s.endSocket = sockets_.size() * (t + 1) / threads;
      s.firstBot = s.firstSocket * kBotsPerSocket;
      s.endBot = std::min(total, s.endSocket * kBotsPerSocket);
      slices_.push_back(std::move(s));
    }
    all_.firstSocket = 0;
    all_.endSocket = sockets_.size();
    all_.firstBot = 0;
    all_.endBot = total;
  }

  ~Load() {
    bots_.clear();
    server_->Stop();
  }

  double Now() const { return server_->Now(); }
  ServerWorkers& server() { return *server_; }
  /// The cores the workers run on: the CPUs they are pinned to, else one per worker.
  std::size_t serverCores() const {
    if (serverCpus_.empty()) return server_->size();
    std::set<int> distinct(serverCpus_.begin(), serverCpus_.end());
    return std::min(distinct.size(), server_->size());
  }
  int firstServerCpu() const { return serverCpus_.empty() ? -1 : serverCpus_[0]; }

  /// Connects every bot to its room's worker, fills the rooms one after the other, and creates
  /// one avatar per bot.
  bool SetUp() {
    double deadline = Now() + 30 + 0.01 * static_cast<double>(bots_.size());
    // Players arrive in waves, as they would: a few thousand handshakes in one instant would
    // overflow the server's socket buffer before it could answer them.
    constexpr std::size_t kWave = 200;
    for (std::size_t first = 0; first < bots_.size() && Now() < deadline; first += kWave) {
      std::size_t end = std::min(bots_.size(), first + kWave);
      for (std::size_t i = first; i < end; ++i) ConnectTo(bots_[i], WorkerPort(i / kPlayersPerRoom));
      auto welcomed = [&] {
        for (std::size_t i = first; i < end; ++i) {
          if (!bots_[i].welcomed) return false;
        }
        return true;
      };
      while (!welcomed() && Now() < deadline) Round(all_, false);
    }
    // Room r is created by bot r*30 and filled by random joins: the oldest room with space
    // is always the newest one, so the joiners of room r arrive after its creator.
    for (int r = 0; r < rooms_ && Now() < deadline; ++r) {
      Bot& creator = bots_[static_cast<std::size_t>(r) * kPlayersPerRoom];
      while (!creator.welcomed && Now() < deadline) Round(all_, false);
      Ask(creator, CreateRoom{"bench-" + std::to_string(r), true, true, kPlayersPerRoom, {}});
      while (!creator.joined && Now() < deadline) Round(all_, false);
      for (int i = 1; i < kPlayersPerRoom; ++i) {
        Bot& b = bots_[static_cast<std::size_t>(r) * kPlayersPerRoom + i];
        while (!b.welcomed && Now() < deadline) Round(all_, false);
        Ask(b, JoinRandom{});
      }
      auto filled = [&] {
        for (int i = 0; i < kPlayersPerRoom; ++i) {
          if (!bots_[static_cast<std::size_t>(r) * kPlayersPerRoom + i].joined) return false;
        }
        return true;
      };
      while (!filled() && Now() < deadline) Round(all_, false);
    }
    std::size_t welcomed = 0, joined = 0;
    for (Bot& b : bots_) {
      welcomed += b.welcomed;
      joined += b.joined;
    }
    if (joined != bots_.size()) {
      std::fprintf(stderr, "set-up: %zu of %zu bots welcomed, %zu in rooms after %.1f s\n", welcomed, bots_.size(),
                   joined, Now());
      return false;
    }
    for (Bot& b : bots_) {
      Send(b, InstantiateRequest{b.actor * kViewsPerActor + 1, "Avatar", {}, Quaternion{1, 0, 0, 0}});
    }
    return true;
  }

  /// Streams for `seconds`, every load thread on its slice; measures when `measure`.
  void Run(double seconds, bool measure) {
    measuring_ = measure;
    double end = Now() + seconds;
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < slices_.size(); ++t) {
      slices_[t].rounds = 0;
      threads.emplace_back([this, t, end] {
        if (!loadCpus_.empty()) PinTo(loadCpus_[t % loadCpus_.size()]);
        Slice& s = slices_[t];
        while (Now() < end) {
          Round(s, true);
          ++s.rounds;
        }
      });
    }
    for (auto& t : threads) t.join();
    measuring_ = false;
  }
  double roundsPerThread() const {
    double n = 0;
    for (auto& s : slices_) n += static_cast<double>(s.rounds);
    return n / static_cast<double>(slices_.size());
  }
  std::size_t loadThreads() const { return slices_.size(); }
  /// How far apart the bots' estimates of the server clock are, seconds.
  double ClockSpread() {
    double lo = 1e9, hi = -1e9;
    double now = Now();
    for (Bot& b : bots_) {
      double err = b.clock.Now(now) - now;
      lo = std::min(lo, err);
      hi = std::max(hi, err);
    }
    return hi - lo;
  }

  std::vector<double> latencies() {
    std::vector<double> all;
    for (auto& s : slices_) all.insert(all.end(), s.latencies.begin(), s.latencies.end());
    return all;
  }
  std::uint64_t batchesToListeners() const {
    std::uint64_t n = 0;
    for (auto& b : bots_) n += b.batches;
    return n;
  }
  std::uint64_t listeners() const {
    return static_cast<std::uint64_t>(std::count_if(bots_.begin(), bots_.end(), [](auto& b) { return b.listens; }));
  }
  void ResetCounts() {
    for (auto& s : slices_) s.latencies.clear();
    for (auto& b : bots_) b.batches = 0;
  }

 private:
  /// Room r lives on worker r mod W, at one of that worker's hosts in turn.
  std::uint16_t WorkerPort(std::size_t room) const {
    const std::size_t w = server_->size(), h = server_->hostsPerWorker();
    return server_->port(room % w, (room / w) % h);
  }

  void ConnectTo(Bot& b, std::uint16_t port) {
    if (b.conn) b.conn->Close();
    std::string error;
    b.conn = sockets_[b.socket]->Connect(RegionAddress{"127.0.0.1", port}, error);
    b.welcomed = false;
  }

  template <class M>
  void Send(Bot& b, const M& m, Channel channel = Channel::Reliable) {
    b.conn->Send(channel, Encode(m));
  }
  /// A request, kept to be sent again where a redirect leads.
  template <class M>
  void Ask(Bot& b, const M& m) {
    b.request = m;
    Send(b, m);
  }

  void Round(Slice& slice, bool streaming) {
    for (std::size_t s = slice.firstSocket; s < slice.endSocket; ++s) sockets_[s]->Service();
    double now = Now();
    for (std::size_t i = slice.firstBot; i < slice.endBot; ++i) {
      Bot& b = bots_[i];
      if (!b.conn) continue;
      slice.events.clear();
      b.conn->Poll(now, slice.events);
      for (TransportEvent& e : slice.events) {
        if (!Handle(b, e, slice)) break;
      }
      if (!b.welcomed) continue;
      if (now >= b.nextPing) {
        Send(b, TimeRequest{now}, Channel::Unreliable);
        b.nextPing = now + (b.clock.sampleCount() < 4 ? 0.05 : 1.0);  // as the game's client
      }
      if (streaming && b.joined) {
        // Every bot writes on the ticks of the server clock, as the game's clients do.
        auto tick = static_cast<long long>(std::floor(b.clock.Now(now) * kStreamRate - b.phase));
        if (tick != b.lastTick) {
          b.lastTick = tick;
          ValueList avatar{Value(now), Value(Vector3{1, 2, 3}), Value(90.0f), Value(Vector3{0.5f, 3, 0.5f}),
                           Value(true), Value(false), Value(false)};
          // In the compact form, as the game's clients write their entries.
          Send(b, StreamUpdate{{StreamEntry{b.actor * kViewsPerActor + 1, PackCompact(avatar)}}}, Channel::Unreliable);
        }
      }
    }
    for (std::size_t s = slice.firstSocket; s < slice.endSocket; ++s) sockets_[s]->Flush();
  }

  /// False when the bot's connection was replaced (its other events are moot).
  bool Handle(Bot& b, TransportEvent& e, Slice& slice) {
    if (e.type == TransportEvent::Type::Connected) {
      Send(b, Hello{kProtocolVersion, "bench", "bot", "bot", b.token});
      if (!b.token.empty() && b.request) Send(b, *b.request);
      b.token.clear();
      return true;
    }
    if (e.type != TransportEvent::Type::Received || e.data.empty()) return true;
    if (e.data[0] == static_cast<std::uint8_t>(Op::StreamBatch)) {
      if (!b.listens) return true;
      ++b.batches;
      if (!measuring_) return true;
      auto d = DecodeServerMessage(e.data);
      if (!d.ok()) return true;
      for (auto& entry : std::get<StreamBatch>(*d.message).entries) {
        ValueList v = Unpack(entry.values);
        if (!v.empty()) slice.latencies.push_back(e.receivedAt - *v[0].As<double>());
      }
      return true;
    }
    auto d = DecodeServerMessage(e.data);
    if (!d.ok()) return true;
    if (auto* w = std::get_if<Welcome>(&*d.message)) {
      b.welcomed = true;
      if (b.clock.sampleCount() == 0) b.clock.Seed(e.receivedAt, w->serverTime);
    } else if (auto* j = std::get_if<JoinedRoom>(&*d.message)) {
      b.joined = true;
      b.request.reset();
      b.actor = j->localActor;
      b.phase = static_cast<double>(j->streamPhase & 0xFFFF) / 65536.0;
    } else if (auto* t = std::get_if<TimeReply>(&*d.message)) {
      b.clock.AddSample(t->clientTime, e.receivedAt, t->serverTime);
    } else if (auto* r = std::get_if<Redirect>(&*d.message)) {
      ++redirectsFollowed_;
      b.token = r->token;
      ConnectTo(b, static_cast<std::uint16_t>(r->port));
      return false;
    }
    return true;
  }

  int rooms_;
  std::vector<int> serverCpus_;
  std::vector<int> loadCpus_;
  std::unique_ptr<ServerWorkers> server_;
  std::vector<std::unique_ptr<EnetClientHost>> sockets_;
  std::vector<Bot> bots_;
  std::vector<Slice> slices_;
  Slice all_;
  std::atomic<bool> measuring_{false};
  std::atomic<std::uint64_t> redirectsFollowed_{0};
};

/// Runs the shared tools' udp_limit on `cpu` with `size`-byte datagrams and a fan-out of 29;
/// its datagrams sent per second of a full core (0 if it did not run).
double UdpLimit(int cpu, int size) {
  const char* tool = std::getenv("SCRAMBLE_UDP_LIMIT");
  if (!tool || !*tool) return 0;
  std::string command = (cpu >= 0 ? "taskset -c " + std::to_string(cpu) + " " : std::string()) + tool + " " +
                        std::to_string(std::clamp(size, 16, 1400)) + " 29 3";
  FILE* out = popen(command.c_str(), "r");
  if (!out) return 0;
  char line[512] = {0};
  double sent = 0, busy = 100;
  while (std::fgets(line, sizeof line, out)) {
    if (const char* at = std::strstr(line, "sent ")) sent = std::atof(at + 5);
    if (const char* at = std::strstr(line, "busy ")) busy = std::atof(at + 5);
  }
  pclose(out);
  std::fprintf(stderr, "udp_limit on CPU %d, %d bytes: %s", cpu, size, line);
  return busy > 0 ? sent * 100 / busy : 0;
}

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
  const int workers = static_cast<int>(state.range(1));
  const bool batched = state.range(2) != 0;
  const double window = 5;
  for (auto _ : state) {
    Load load(rooms, workers, batched);
    if (!load.SetUp()) {
      state.SkipWithError("the rooms could not be filled");
      return;
    }
    load.Run(2, false);  // clocks settle, the server learns who streams
    load.ResetCounts();
    ServerWorkers::Snapshot t0s = load.server().Total();
    auto t0 = SteadyClock::now();
    load.Run(window, true);
    double elapsed = std::chrono::duration<double>(SteadyClock::now() - t0).count();
    ServerWorkers::Snapshot t1s = load.server().Total();
    state.counters["clock_spread_ms"] = load.ClockSpread() * 1000;
    state.SetIterationTime(elapsed);
    const ServerStats& s0 = t0s.stats;
    const ServerStats& s1 = t1s.stats;
    const EnetServerHost::Stats& h0 = t0s.host;
    const EnetServerHost::Stats& h1 = t1s.host;
    const double cpu = t1s.cpuSeconds - t0s.cpuSeconds;
    const double cores = static_cast<double>(load.serverCores());

    auto lat = load.latencies();
    double p50 = Percentile(lat, 0.50) * 1000;
    double p99 = Percentile(lat, 0.99) * 1000;
    double expectedBatches = kStreamRate * elapsed * static_cast<double>(load.listeners());
    double batchRate = static_cast<double>(load.batchesToListeners()) / expectedBatches;
    state.counters["rooms"] = rooms;
    state.counters["workers"] = workers;
    state.counters["server_cores"] = cores;
    state.counters["load_threads"] = static_cast<double>(load.loadThreads());
    state.counters["server_core_busy"] = cpu / elapsed / cores;
    state.counters["client_rounds_per_s"] = load.roundsPerThread() / elapsed;
    state.counters["updates_in_per_s"] = static_cast<double>(s1.messagesIn - s0.messagesIn) / elapsed;
    state.counters["entries_relayed_per_s"] =
        static_cast<double>(s1.streamEntriesIn - s0.streamEntriesIn) * (kPlayersPerRoom - 1) / elapsed;
    state.counters["datagrams_out_per_s"] = static_cast<double>(h1.datagramsOut - h0.datagramsOut) / elapsed;
    state.counters["udp_out_per_s"] = static_cast<double>(h1.udpDatagramsOut - h0.udpDatagramsOut) / elapsed;
    state.counters["udp_in_per_s"] = static_cast<double>(h1.udpDatagramsIn - h0.udpDatagramsIn) / elapsed;
    state.counters["send_calls_per_s"] = static_cast<double>(h1.sendCalls - h0.sendCalls) / elapsed;
    state.counters["recv_calls_per_s"] = static_cast<double>(h1.receiveCalls - h0.receiveCalls) / elapsed;
    // Since the server started (set-up included): to divide a whole run's instruction count by.
    state.counters["batches_out_total"] = static_cast<double>(s1.streamBatchesOut);
    state.counters["udp_out_total"] = static_cast<double>(h1.udpDatagramsOut);
    state.counters["udp_dropped"] = static_cast<double>(h1.udpDatagramsDropped - h0.udpDatagramsDropped);
    // The workers' CPU time (user and system) per relayed batch: set against the run without
    // batching.
    state.counters["server_cpu_us_per_batch"] =
        cpu * 1e6 / std::max(1.0, static_cast<double>(s1.streamBatchesOut - s0.streamBatchesOut));
    state.counters["rounds_per_s"] = static_cast<double>(h1.rounds - h0.rounds) / elapsed;
    // What one full core of the server would relay at this cost: to set against the raw UDP
    // limit of the same core (udp_limit in the shared tools).
    state.counters["batches_out_per_core_s"] = static_cast<double>(s1.streamBatchesOut - s0.streamBatchesOut) / cpu;
    const double udpPerCore = static_cast<double>(h1.udpDatagramsOut - h0.udpDatagramsOut) / cpu;
    state.counters["udp_out_per_core_s"] = udpPerCore;
    state.counters["batches_per_recipient_per_s"] = batchRate * kStreamRate;
    state.counters["server_wait_p50_ms"] = ServerWaitPercentile(s0, s1, 0.50) * 1000;
    state.counters["server_wait_p99_ms"] = ServerWaitPercentile(s0, s1, 0.99) * 1000;
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
    state.counters["redirects"] = static_cast<double>(s1.redirects);
    state.counters["sustained"] = (batchRate > 0.95 && batchRate < 1.1 && p99 < 5) ? 1 : 0;
    // The raw limit of the same core, in the same run: datagrams of the relay's mean size.
    const std::uint64_t messages = s1.messagesOut - s0.messagesOut;
    const int meanSize = messages ? static_cast<int>((s1.bytesOut - s0.bytesOut) / messages) : 0;
    if (double limit = UdpLimit(load.firstServerCpu(), meanSize); limit > 0) {
      state.counters["udp_limit_per_core_s"] = limit;
      state.counters["ratio_to_udp_limit"] = udpPerCore / limit;
    }
  }
}

BENCHMARK(BM_RoomRelay)
    ->ArgNames({"rooms", "workers", "batched"})
    ->Args({10, 1, 1})
    ->Args({10, 1, 0})
    ->Args({100, 1, 1})
    ->Args({100, 1, 0})
    ->Args({100, 2, 1})
    // Past one ENet host's peers: one worker of three hosts on one core, then workers on
    // several cores (pin them with SCRAMBLE_BENCH_SERVER_CPU).
    ->Args({300, 1, 1})
    // One core's capacity: where the p99 passes 5 ms.
    ->Args({350, 1, 1})
    ->Args({400, 1, 1})
    ->Args({450, 1, 1})
    ->Args({300, 2, 1})
    ->Args({600, 2, 1})
    ->Args({600, 4, 1})
    ->Args({1000, 4, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
