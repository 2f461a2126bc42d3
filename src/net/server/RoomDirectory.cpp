/*
 * Keeps the hosts and connection counts of this process's own workers and answers from them where
 * a client can go. The host lists are read without a lock, so they must be complete before the
 * workers start; after that only the atomic counts in them move. Host counts pick a port within
 * one worker, while the separate worker counts decide free slots and the roomiest worker.
 */
#include "net/server/RoomDirectory.h"

#include <sys/random.h>

#include <algorithm>

namespace scramble::net {

RoomDirectory::RoomDirectory(std::size_t workers, Limits limits) : limits_(limits) {
  workers_.reserve(std::max<std::size_t>(workers, 1));
  // A count of 0 still makes one worker. Each is held by pointer because its atomic counter cannot
  // be moved.
  for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) workers_.push_back(std::make_unique<Worker>());
}

void RoomDirectory::SetAddress(std::size_t worker, WorkerAddress address) {
  auto& hosts = workers_.at(worker)->hosts;
  // A second call replaces the first host's address and keeps its connection count.
  if (hosts.empty()) hosts.push_back(std::make_unique<Host>());
  hosts.front()->address = std::move(address);
}

std::size_t RoomDirectory::AddHost(std::size_t worker, WorkerAddress address) {
  auto& hosts = workers_.at(worker)->hosts;
  hosts.push_back(std::make_unique<Host>());
  hosts.back()->address = std::move(address);
  return hosts.size() - 1;
}

WorkerAddress RoomDirectory::address(std::size_t worker) const {
  if (worker >= workers_.size()) return {};
  const auto& hosts = workers_[worker]->hosts;
  if (hosts.empty()) return {};
  const Host* best = hosts.front().get();
  for (const auto& h : hosts) {
    // Strictly fewer, so a tie goes to the lower number: counts 5, 3, 3 pick host 1.
    if (h->connections.load(std::memory_order_relaxed) < best->connections.load(std::memory_order_relaxed)) best = h.get();
  }
  return best->address;
}

void RoomDirectory::HostConnectionOpened(std::size_t worker, std::size_t host) {
  workers_[worker]->hosts[host]->connections.fetch_add(1, std::memory_order_relaxed);
}

void RoomDirectory::HostConnectionClosed(std::size_t worker, std::size_t host) {
  workers_[worker]->hosts[host]->connections.fetch_sub(1, std::memory_order_relaxed);
}

void RoomDirectory::ConnectionOpened(std::size_t worker) { workers_[worker]->connections.fetch_add(1, std::memory_order_relaxed); }

void RoomDirectory::ConnectionClosed(std::size_t worker) {
  // Pair with one ConnectionOpened: the count is unsigned and would wrap below 0, leaving the
  // worker looking full.
  workers_[worker]->connections.fetch_sub(1, std::memory_order_relaxed);
}

std::uint32_t RoomDirectory::connections(std::size_t worker) const {
  return worker < workers_.size() ? workers_[worker]->connections.load(std::memory_order_relaxed) : 0;
}

bool RoomDirectory::HasFreeSlot(std::size_t worker) const {
  return worker < workers_.size() && connections(worker) < limits_.maxConnectionsPerWorker;
}

std::optional<std::size_t> RoomDirectory::RoomiestWorker(std::size_t except) const {
  std::optional<std::size_t> best;
  for (std::size_t w = 0; w < workers_.size(); ++w) {
    if (w == except || !HasFreeSlot(w)) continue;
    // The counts may move during the scan, so the result is a hint and holds no slot.
    if (!best || connections(w) < connections(*best)) best = w;
  }
  return best;
}

std::string RoomDirectory::Unavailable() const {
  return draining() ? "this server is draining: it takes no new rooms or joins" : std::string();
}

std::string RoomDirectory::RandomToken() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    // getrandom may return fewer bytes than asked, or -1 when interrupted; both go round again for
    // the rest.
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * sizeof bytes);
  for (unsigned char b : bytes) {
    // High half first: 0x3f becomes "3f", so 16 bytes give 32 digits.
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

}  // namespace scramble::net
