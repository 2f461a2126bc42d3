#pragma once
// The account and leaderboard service over HTTP (cpp-httplib): POST "/GetUser.php" and
// "/leaderboard/core.php", answered by a BackendCore one request at a time. Bodies past the
// core's limit are refused before they are read whole.

#include "backend/BackendCore.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace scramble::backend {

class BackendServer {
 public:
  /// `clock`: seconds for the core (the wall clock by default).
  explicit BackendServer(std::unique_ptr<BackendCore> core, std::function<double()> clock = {});
  ~BackendServer();

  /// Binds to `host`:`port` (0: a free port); the bound port, or -1 with `error`.
  int Bind(const std::string& host, int port, std::string& error);
  /// Serves until Stop (blocks).
  void Serve();
  /// Serves on a thread of its own.
  void Start();
  void Stop();

  /// Called on the server's thread with each request before the core answers it, outside the
  /// lock (tests hold a request back with it). Set before Start.
  std::function<void(const BackendRequest&)> onRequest;

  /// Runs `f` with the core, under the lock that serialises requests.
  template <class F>
  auto WithCore(F&& f) {
    std::lock_guard lock(mutex_);
    return f(*core_);
  }

 private:
  std::unique_ptr<BackendCore> core_;
  std::function<double()> clock_;
  std::unique_ptr<httplib::Server> server_;
  std::mutex mutex_;
  std::thread thread_;
};

}  // namespace scramble::backend
