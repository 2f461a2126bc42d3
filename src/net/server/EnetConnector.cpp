/// Connections to regions and their workers by address.
#include "net/server/EnetTransport.h"

#include <random>

namespace scramble::net {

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
    RegionAddress to;
    std::optional<std::pair<std::string, std::uint16_t>> remote() const override {
      return std::pair<std::string, std::uint16_t>{to.host, to.port};
    }
    void Send(Channel c, ByteSpan b) override { inner->Send(c, b); }
    void Poll(double now, std::vector<TransportEvent>& out) override { inner->Poll(now, out); }
    void Flush() override { inner->Flush(); }
    void Close() override { inner->Close(); }
    void Abandon() override { inner->Abandon(); }
  };
  auto owning = std::make_unique<Owning>();
  owning->host = std::move(host);
  owning->inner = std::move(connection);
  owning->to = address;
  return owning;
}

}  // namespace scramble::net
