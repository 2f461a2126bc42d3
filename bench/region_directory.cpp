// Random joins and creates through the region's directory in Redis, from three nodes at once.
//
// Starts its own redis-server (from scripts/setup.sh) on a free loopback port in a temporary
// folder, or uses SCRAMBLE_BENCH_REDIS=HOST:PORT. Three `RedisDirectory` nodes of one worker each
// share it; every benchmark thread is one node's worker asking as a worker does for a player's
// random join: a seat in the oldest room with one free (one script), or, when there is none, a
// new room of 30 (a name, then the create). Reported: joins a second (items), creates, and the
// latency of one join or create as the worker waits for it (p50, p99 in ms, each thread's own,
// averaged over the threads).

#include "net/server/RedisDirectory.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

namespace scramble::net {
namespace {

struct Region {
  pid_t redis = -1;
  std::filesystem::path dir;
  std::vector<std::unique_ptr<RedisDirectory>> nodes;

  Region() {
    RedisSettings settings;
    settings.region = "bench" + std::to_string(getpid());
    if (const char* at = std::getenv("SCRAMBLE_BENCH_REDIS")) {
      std::string text = at;
      settings.host = text.substr(0, text.rfind(':'));
      settings.port = static_cast<std::uint16_t>(std::atoi(text.substr(text.rfind(':') + 1).c_str()));
    } else {
      settings.port = FreePort();
      dir = std::filesystem::temp_directory_path() / ("scramble-bench-redis-" + std::to_string(getpid()));
      std::filesystem::create_directories(dir);
      redis = fork();
      if (redis == 0) {
        std::string port = std::to_string(settings.port);
        execlp("redis-server", "redis-server", "--port", port.c_str(), "--bind", "127.0.0.1", "--dir", dir.c_str(),
               "--save", "", "--appendonly", "no", "--loglevel", "warning", static_cast<char*>(nullptr));
        _exit(127);
      }
    }
    RoomDirectory::Limits limits;
    limits.maxRooms = 1000000;
    for (int n = 0; n < 3; ++n) {
      auto node = std::make_unique<RedisDirectory>(1, limits, settings, [](const std::string&, const std::string&) {});
      node->SetAddress(0, WorkerAddress{"127.0.0.1", static_cast<std::uint16_t>(5055 + n)});
      std::string error;
      for (int tries = 0; !node->Start(error) && tries < 100; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      nodes.push_back(std::move(node));
    }
  }
  ~Region() {
    nodes.clear();
    if (redis > 0) {
      kill(redis, SIGTERM);
      waitpid(redis, nullptr, 0);
      std::filesystem::remove_all(dir);
    }
  }
  static std::uint16_t FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
  }
};

Region& TheRegion() {
  static Region region;
  return region;
}

void BM_RandomJoinsThroughRedis(benchmark::State& state) {
  Region& region = TheRegion();
  RedisDirectory& node = *region.nodes[static_cast<std::size_t>(state.thread_index()) % region.nodes.size()];
  std::vector<double> latencies;
  latencies.reserve(1 << 16);
  std::int64_t creates = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto found = node.ReserveRandomSeat("1", 0);
    if (!found) {
      std::uint64_t id = 0;
      node.AddRoom(node.NewRoomName(), 0, "1", true, true, 30, false, id);
      ++creates;
    }
    latencies.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (found) node.SeatTaken(found->name, found->id);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["creates"] = benchmark::Counter(static_cast<double>(creates), benchmark::Counter::kIsRate);
  // Each thread's own percentiles, averaged over the threads.
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    state.counters["p50_ms"] = benchmark::Counter(latencies[latencies.size() / 2] * 1000, benchmark::Counter::kAvgThreads);
    state.counters["p99_ms"] =
        benchmark::Counter(latencies[latencies.size() * 99 / 100] * 1000, benchmark::Counter::kAvgThreads);
  }
}
BENCHMARK(BM_RandomJoinsThroughRedis)->Threads(3)->Threads(6)->Threads(12)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace scramble::net

BENCHMARK_MAIN();
