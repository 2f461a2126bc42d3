/*
 * Gives the peers of a simulated match one account and leaderboard service, either a core inside
 * the process or servers at given URLs. The constructor splits the URL text, and an empty result
 * selects the embedded core. Attach then gives each peer its base addresses and a transport: an
 * in-process handler that calls the core, or paced real HTTP. A registry keyed by simulation lets
 * other code find the attached backend until its destructor removes the entry. Top asks the same
 * service directly, without going through a peer.
 */
#include "sim/SimBackend.h"

#include "platform/deployment.h"
#include "platform/engine.h"
#include "runtime/http/CurlTransport.h"
#include "runtime/http/HttpService.h"
#include "runtime/http/InProcessHttp.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace scramble::sim {

namespace {

constexpr const char* kEmbeddedUrl = "http://backend.sim/";

// Held around each use of the map by Attach, Of and the destructor; Registry() itself takes no
// lock, so a new caller must.
std::mutex gRegistryMutex;
std::map<const GameSim*, SimBackend*>& Registry() {
  static std::map<const GameSim*, SimBackend*> registry;
  return registry;
}

/// Friend ids of the embedded service: unpredictable enough for a simulation, the same per seed.
backend::BackendCore::IdSource SeededIds(std::uint64_t seed) {
  // Copies of the returned callable share this counter and so continue one sequence; a counter
  // held by value would make each copy repeat the same ids.
  auto state = std::make_shared<std::uint64_t>(seed * 0x9E3779B97F4A7C15ull + 0xD1B54A32D192ED03ull);
  return [state] {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Two 64-bit draws give 16 digits each, so an id has 32. Digits come out lowest first: a draw
    // of 0x1A would be written as "a1" and fourteen zeros.
    for (int half = 0; half < 2; ++half) {
      std::uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      z ^= z >> 31;
      for (int k = 0; k < 16; ++k, z >>= 4) out.push_back(kHex[z & 15]);
    }
    return out;
  };
}

/// Real HTTP for a simulation that runs faster than the wall clock: when transfers are in
/// flight, a frame waits a little for one of them, so that answers keep pace with the simulated
/// time instead of arriving after the scene that asked is gone. The game's own client never
/// waits; this is the simulation's pacing.
class PacedCurl final : public HttpTransport {
 public:
  void Start(HttpCall call) override { inner_.Start(std::move(call)); }
  void Cancel(std::uint64_t id) override { inner_.Cancel(id); }
  std::size_t inFlight() const override { return inner_.inFlight(); }
  void Collect(std::vector<HttpOutcome>& done) override {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    // The caller's list may already hold outcomes, so a new one shows as growth, not as a list
    // that is no longer empty.
    const std::size_t before = done.size();
    inner_.Collect(done);
    while (done.size() == before && inner_.inFlight() > 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      inner_.Collect(done);
    }
  }

 private:
  CurlTransport inner_;
};

}  // namespace

std::vector<std::string> NextNicknames(const SimOptions& options, int peer, int count) {
  std::vector<std::string> out;
  // The bound on k stops before the wrap reaches the peer itself: with 4 players, peer 3 and count
  // 5 yield peers 0, 1 and 2.
  for (int k = 1; k <= count && k < options.players; ++k) out.push_back(NicknameOf(options, (peer + k) % options.players));
  return out;
}

namespace {
std::vector<std::string> SplitUrls(const std::string& list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string url = list.substr(start, comma - start);
    if (!url.empty()) {
      if (url.back() != '/') url += '/';
      out.push_back(std::move(url));
    }
    start = comma + 1;
  }
  return out;
}
}  // namespace

// embedded() reads urls_, which is filled before this body runs. With URLs core_ stays null, so
// code must check embedded() before it uses the core.
SimBackend::SimBackend(std::string url, std::uint64_t seed) : urls_(SplitUrls(url)), seed_(seed) {
  if (embedded()) {
    std::string error;
    auto store = backend::BackendStore::Open(":memory:", error);
    core_ = std::make_unique<backend::BackendCore>(std::move(store), backend::BackendSettings{}, SeededIds(seed));
  }
}

SimBackend::~SimBackend() {
  std::lock_guard lock(gRegistryMutex);
  // The pointer serves only as a key here and is null if Attach never ran.
  if (sim_) Registry().erase(sim_);
}

std::string SimBackend::url() const {
  std::string out;
  for (const std::string& u : urls_) out += (out.empty() ? "" : ",") + u;
  return out;
}

std::optional<std::string> SimBackend::CheckUrl(const std::string& list) {
  const auto urls = SplitUrls(list);
  if (urls.empty()) return "--backend " + list + ": not an http:// or https:// address";
  for (const std::string& url : urls) {
    if (!(url.starts_with("http://") || url.starts_with("https://")) || url.size() < 9) {
      return "--backend " + url + ": not an http:// or https:// address";
    }
  }
  return std::nullopt;
}

SimBackend* SimBackend::Of(const GameSim& sim) {
  std::lock_guard lock(gRegistryMutex);
  auto it = Registry().find(&sim);
  return it == Registry().end() ? nullptr : it->second;
}

// The embedded handlers keep this backend and each peer's World by reference, so both must live
// for as long as a transport can still call them.
void SimBackend::Attach(GameSim& sim) {
  {
    std::lock_guard lock(gRegistryMutex);
    Registry()[&sim] = this;
  }
  sim_ = &sim;
  for (int i = 0; i < sim.peerCount(); ++i) {
    World& world = sim.peer(i);
    Deployment deployment;
    // Peers take the addresses in turn: with two, even peers use the first and odd peers the
    // second.
    deployment.accounts.baseUrl = embedded() ? kEmbeddedUrl : urls_[static_cast<std::size_t>(i) % urls_.size()];
    deployment.leaderboard.baseUrl = deployment.accounts.baseUrl + "leaderboard/";
    sim.In(i, [&] { Deployment::Set(deployment); });
    if (!embedded()) {
      HttpService::Of(world).SetTransport(std::make_unique<PacedCurl>());
      continue;
    }
    // Each phone has an address of its own; answers come 60 to 140 ms after the request.
    const std::string address = "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256);
    auto handler = [this, address, &world](const HttpCall& call) {
      const std::string prefix = kEmbeddedUrl;
      std::string path = call.url.starts_with(prefix) ? "/" + call.url.substr(prefix.size()) : call.url;
      // Peers' clocks may differ, and the core must not see time run backwards: a request at 12.3
      // s after one at 12.4 s is handled at 12.4 s.
      now_ = std::max(now_, world.realtimeSinceStartup());
      backend::BackendAnswer a = core_->Handle({path, call.body, address, now_});
      return HttpOutcome{0, false, a.status, a.body, ""};
    };
    // The peer index enters the seed, so peers draw different latencies: with seed 1, peer 0 gets
    // 138 and peer 1 gets 139.
    InProcessHttpSettings timing{0.06, 0.08, seed_ * 131 + static_cast<std::uint64_t>(i) + 7};
    HttpService::Of(world).SetTransport(std::make_unique<InProcessHttp>(
        handler, [&world] { return world.realtimeSinceStartup(); }, timing));
  }
}

std::string SimBackend::Top(int amount) {
  const std::string body = "action=get&amount=" + std::to_string(amount);
  // Answered at once, at the time of the latest request a peer made.
  if (embedded()) return core_->Handle({backend::BackendCore::kLeaderboardPath, body, "10.255.0.1", now_}).body;
  // From the first instance, over the network as the peers reach it; the transfer ends by its
  // own time-outs.
  const std::string& url = urls_.front();
  CurlTransport transport;
  transport.Start(HttpCall{1, url + "leaderboard/core.php", body, 5, 15, ""});
  std::vector<HttpOutcome> done;
  // A transfer that ends without an outcome also ends the loop, which is why an empty list is
  // checked below.
  while (done.empty() && transport.inFlight() > 0) {
    transport.Collect(done);
    if (done.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (done.empty() || done.front().networkError) return "error: the backend at " + url + " cannot be reached";
  return done.front().body;
}

}  // namespace scramble::sim
