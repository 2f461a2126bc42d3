/*
 * Puts a BackendCore behind an httplib server. Both POST paths share one handler, which copies the
 * request, takes the lock, stamps the time, calls the core and copies its answer into the
 * response. httplib runs handlers on many worker threads, so the mutex is what keeps the core to
 * one call at a time. Bind has to succeed first, then either Serve or Start runs the listener, and
 * Stop ends it.
 */
#include "backend/BackendServer.h"

#include <httplib.h>

#include <chrono>

namespace scramble::backend {

namespace {
constexpr std::size_t kWorkers = 64;
}  // namespace

BackendServer::BackendServer(std::unique_ptr<BackendCore> core, std::function<double()> clock)
    : core_(std::move(core)), clock_(std::move(clock)), server_(std::make_unique<httplib::Server>()) {
  if (!clock_) {
    clock_ = [] {
      return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
  }
  // The extra byte lets a body just over the limit through: with 4096 set, 4097 bytes still reach
  // the core and 4098 are refused here.
  server_->set_payload_max_length(core_->settings().maxBodyBytes + 1);
  // cpp-httplib gives each open connection a worker while it is kept alive: enough workers for
  // a crowd of clients that keep their connections, and a short keep-alive, so that idle
  // connections never make new ones wait.
  server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server_->set_keep_alive_timeout(2);
  server_->set_read_timeout(10, 0);
  server_->set_write_timeout(10, 0);
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    BackendRequest r{req.path, req.body, req.remote_addr, 0};
    if (onRequest) onRequest(r);
    BackendAnswer a;
    {
      std::lock_guard lock(mutex_);
      // Read under the lock, so requests are stamped in the order the core handles them and two
      // handlers cannot call the clock at once. onRequest has already run by now and saw a time of
      // 0.
      r.now = clock_();
      a = core_->Handle(r);
    }
    res.status = a.status;
    res.set_content(a.body, "text/plain; charset=utf-8");
  };
  server_->Post(BackendCore::kAccountsPath, handle);
  server_->Post(BackendCore::kLeaderboardPath, handle);
  server_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // httplib calls this for any status of 400 or above, so a body the core has already written
    // must be kept.
    if (res.body.empty()) {
      res.set_content(res.status == 413 ? "error: the request is too large"
                      : res.status == 404 ? "error: no such endpoint"
                                          : "error: bad request",
                      "text/plain; charset=utf-8");
    }
  });
  server_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content("error: the server failed", "text/plain; charset=utf-8");
  });
}

BackendServer::~BackendServer() { Stop(); }

int BackendServer::Bind(const std::string& host, int port, std::string& error) {
  int bound = port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
  if (bound < 0) error = "cannot listen on " + host + ":" + std::to_string(port);
  return bound;
}

void BackendServer::Serve() { server_->listen_after_bind(); }

void BackendServer::Start() {
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop before the listener runs would not stop it.
  while (!server_->is_running()) std::this_thread::yield();
}

void BackendServer::Stop() {
  server_->stop();
  // Only Start makes a thread. After Serve, or when the destructor stops a second time, there is
  // nothing to join.
  if (thread_.joinable()) thread_.join();
}

}  // namespace scramble::backend
