#pragma once
// The account and leaderboard service over HTTP (libmicrohttpd): POST "/GetUser.php" and
// "/leaderboard/core.php", answered by a BackendCore one request at a time.
//
// What a client can make the server hold is bounded before it is read: the request line and
// headers by size (the connection's memory) and count, the body by maxBodyBytes whether it
// comes with a length or in chunks, each request by a deadline that counts from the
// connection's opening or its last answer however slowly the bytes trickle in, and open
// connections per address and in all. Connections are served by a few event-driven threads,
// so idle or slow ones cost a socket and a little memory each, never a thread.

#include "backend/BackendCore.h"
#include "ops/JsonLog.h"
#include "ops/Metrics.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace scramble::backend {

class BackendServer {
 public:
  /// `clock`: seconds for the core (the wall clock by default). `metrics` and `log`: where the
  /// server counts and tells (its own, unshown, when null).
  BackendServer(std::unique_ptr<BackendCore> core, std::function<double()> clock = {},
                ops::MetricRegistry* metrics = nullptr, ops::JsonLog* log = nullptr);
  ~BackendServer();
  BackendServer(const BackendServer&) = delete;
  BackendServer& operator=(const BackendServer&) = delete;

  /// Serves HTTPS with this certificate chain and key (PEM text). Call before Start.
  void UseTls(std::string certificatePem, std::string keyPem);

  /// Binds to `host`:`port` (0: a free port); the bound port, or -1 with `error` (a taken
  /// port says so: no second instance shares it).
  int Bind(const std::string& host, int port, std::string& error);
  /// Serves on threads of its own; false with `error` when the server cannot start.
  bool Start(std::string& error);
  /// Stops accepting connections, lets requests in flight finish (for at most `seconds`),
  /// then stops.
  void Drain(double seconds);
  /// Stops at once.
  void Stop();

  /// Whether it serves and is not draining, and its store answers (for /readyz).
  bool Ready(std::string& why);
  bool draining() const { return draining_; }

  /// Called on a worker with each request before the core answers it, outside the lock (tests
  /// hold a request back with it). Set before Start.
  std::function<void(const BackendRequest&)> onRequest;

  /// Runs `f` with the core, under the lock that serialises requests.
  template <class F>
  auto WithCore(F&& f) {
    std::lock_guard lock(mutex_);
    return f(*core_);
  }

  /// Bytes this server has read from the connections it closed (the kernel's count per
  /// socket: received and no longer queued), refused ones included.
  std::uint64_t bytesRead() const { return bytesRead_; }
  int inFlight() const { return inFlight_; }

 private:
  struct Connection;
  struct Request;
  struct Callbacks;

  void Refused(const std::string& reason, const std::string& address, const std::string& action = {});
  /// Asks the core for a suspended connection's request, queues the answer and resumes it.
  void Answer(MHD_Connection* c, Connection* conn, Request* req, const std::string& path);
  void Post(std::function<void()> job);
  void Work();
  void Watch();
  std::string ClientAddress(MHD_Connection* c, const std::string& peer) const;
  bool Trusted(const std::string& peer) const;
  /// Uncounts the admissions of `peer` that never started (the library dropped them); under
  /// connMutex_.
  void ForgetStaleAdmissions(const std::string& peer, double now);

  std::unique_ptr<BackendCore> core_;
  std::function<double()> clock_;
  const BackendSettings settings_;
  std::unique_ptr<ops::MetricRegistry> ownMetrics_;
  std::unique_ptr<ops::JsonLog> ownLog_;
  ops::MetricRegistry& metrics_;
  ops::JsonLog& log_;
  ops::CounterFamily& requests_;
  ops::CounterFamily& refusals_;
  ops::HistogramFamily& latency_;
  ops::CounterFamily& databaseErrors_;
  ops::Gauge& open_;
  ops::Counter& idleClosed_;
  ops::Counter& read_;

  std::mutex mutex_;  ///< serialises the core
  std::string cert_, key_;
  int listenFd_ = -1;
  bool ipv6_ = false;
  MHD_Daemon* daemon_ = nullptr;

  std::mutex connMutex_;  ///< the connections, their deadlines and the counts per address
  std::map<Connection*, std::unique_ptr<Connection>> connections_;
  std::map<std::string, std::size_t> perAddress_;  ///< admitted and open connections
  /// When each connection admitted by the accept check but not yet started was admitted: the
  /// library's pool threads accept in parallel, so a connection counts from its admission on;
  /// one the library dropped before it started is forgotten after a while.
  std::map<std::string, std::vector<double>> admitted_;
  std::condition_variable idle_;
  std::thread watchdog_;
  std::mutex jobMutex_;
  std::condition_variable jobReady_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;
  bool stopJobs_ = false;
  bool stopWatch_ = false;
  std::atomic<bool> draining_{false};
  std::atomic<int> inFlight_{0};
  std::atomic<std::uint64_t> bytesRead_{0};
};

}  // namespace scramble::backend
