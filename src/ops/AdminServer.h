#pragma once
// The admin port of a server program: GET /healthz (the process is alive), /readyz (it can
// serve: the host program's readiness callback, 503 with its reason when not) and /metrics
// (the host's MetricRegistry in the Prometheus text format). A small server of its own on a
// thread of its own, so that a busy or attacked service port never hides the operator's view.

#include "ops/Metrics.h"

#include <functional>
#include <string>

struct MHD_Daemon;

namespace scramble::ops {

struct Readiness {
  bool ready = true;
  std::string reason;  ///< why not, for the 503 body
};

class AdminServer {
 public:
  /// `ready` is called for each /readyz (on the admin thread); none: always ready.
  explicit AdminServer(const MetricRegistry& metrics, std::function<Readiness()> ready = {});
  ~AdminServer();
  AdminServer(const AdminServer&) = delete;
  AdminServer& operator=(const AdminServer&) = delete;

  /// Serves on `host`:`port` (0: a free port); the bound port, or -1 with `error`.
  int Start(const std::string& host, int port, std::string& error);
  void Stop();
  int port() const { return port_; }

 private:
  struct Handler;
  const MetricRegistry& metrics_;
  std::function<Readiness()> ready_;
  MHD_Daemon* daemon_ = nullptr;
  int listenFd_ = -1;
  int port_ = -1;
};

}  // namespace scramble::ops
