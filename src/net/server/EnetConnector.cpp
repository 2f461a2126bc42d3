/// Connections to regions and their workers by address.
#include "net/server/EnetTransport.h"

#include <chrono>
#include <mutex>
#include <random>

namespace scramble::net {

// Chooses an address for a region and opens a connection to it on a socket of its own. A region
// with listed workers gets one picked pseudo-randomly among those that have not failed lately;
// otherwise its single address is used. This table of failures is shared by the connector and the
// connections it opens: they report how their attempt ended, and later calls to `Connect` read it.
// The mutex guards each access.
struct EnetConnector::Failures {
  using Clock = std::chrono::steady_clock;
  std::mutex mutex;
  std::map<std::pair<std::string, std::uint16_t>, Clock::time_point> at;

  void Failed(const RegionAddress& a) {
    std::lock_guard lock(mutex);
    at[{a.host, a.port}] = Clock::now();
  }
  void Opened(const RegionAddress& a) {
    std::lock_guard lock(mutex);
    at.erase({a.host, a.port});
  }
  bool Avoid(const RegionAddress& a) {
    std::lock_guard lock(mutex);
    auto it = at.find({a.host, a.port});
    // An old entry stays in the map but stops counting once its age reaches the limit; a new
    // failure restarts the time.
    return it != at.end() &&
           std::chrono::duration<double>(Clock::now() - it->second).count() < EnetConnector::kAvoidFailedFor;
  }
};

EnetConnector::EnetConnector(std::map<std::string, RegionAddress> regions,
                             std::map<std::string, std::vector<RegionAddress>> workers)
    : regions_(std::move(regions)),
      workers_(std::move(workers)),
      spread_(std::random_device{}()),
      failures_(std::make_shared<Failures>()) {}

std::unique_ptr<ClientConnection> EnetConnector::Connect(std::string_view region, std::string& error) {
  // An empty worker list counts as none and falls through to the region's own address.
  if (auto listed = workers_.find(std::string(region)); listed != workers_.end() && !listed->second.empty()) {
    // splitmix64: a different worker for each connection, spread evenly.
    std::uint64_t z = (spread_ += 0x9E3779B97F4A7C15ull);
    // The counter moves by a fixed step, so its bits are mixed before the remainder below picks a
    // worker.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    std::vector<const RegionAddress*> live;
    for (const RegionAddress& a : listed->second) {
      if (!failures_->Avoid(a)) live.push_back(&a);
    }
    // When every worker failed lately, all are candidates again: trying one beats refusing to
    // connect.
    if (live.empty()) {
      for (const RegionAddress& a : listed->second) live.push_back(&a);
    }
    // With three candidates and `z` at 7, the remainder is 1 and the second is taken.
    return ConnectTo(*live[z % live.size()], error, failures_);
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
  // A redirect without a host names only another port on the region's machine: with the region at
  // port 5055 and a redirect to 5056, the host stays and the port becomes 5056. The first worker's
  // host stands in when the region has no address.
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
  // A node that died is found out here too (a resume or a redirect to it never opens).
  return ConnectTo(address, error, failures_);
}

std::unique_ptr<ClientConnection> EnetConnector::ConnectTo(const RegionAddress& address, std::string& error,
                                                           std::shared_ptr<Failures> failures) {
  // Each connection owns its socket; the host lives as long as the connection.
  auto host = std::make_shared<EnetClientHost>(1);
  auto connection = host->Connect(address, error);
  if (!connection) return nullptr;
  // Keeps the host with its connection and watches the events passing through for the outcome of
  // the attempt.
  struct Owning : ClientConnection {
    std::shared_ptr<EnetClientHost> host;
    std::unique_ptr<ClientConnection> inner;
    RegionAddress to;
    std::shared_ptr<Failures> failures;  // told whether the connection ever opened
    bool opened = false;
    ~Owning() override {
      // A connection dropped before its connect event was polled counts as a failure too.
      if (failures && !opened) failures->Failed(to);
    }
    std::optional<std::pair<std::string, std::uint16_t>> remote() const override {
      return std::pair<std::string, std::uint16_t>{to.host, to.port};
    }
    void Send(Channel c, ByteSpan b) override { inner->Send(c, b); }
    void Poll(double now, std::vector<TransportEvent>& out) override {
      // `out` may already hold the caller's earlier events, so only those added by this poll are
      // examined.
      const std::size_t before = out.size();
      inner->Poll(now, out);
      if (opened || !failures) return;
      for (std::size_t i = before; i < out.size(); ++i) {
        if (out[i].type == TransportEvent::Type::Connected) {
          opened = true;
          failures->Opened(to);
          return;
        }
        if (out[i].type == TransportEvent::Type::Disconnected) {
          failures->Failed(to);
          // The outcome is settled: without the table, the destructor does not report the same
          // failure again.
          failures.reset();
          return;
        }
      }
    }
    void Flush() override { inner->Flush(); }
    void Close() override { inner->Close(); }
    void Abandon() override { inner->Abandon(); }
  };
  auto owning = std::make_unique<Owning>();
  owning->host = std::move(host);
  owning->inner = std::move(connection);
  owning->to = address;
  owning->failures = std::move(failures);
  return owning;
}

}  // namespace scramble::net
