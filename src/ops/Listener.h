#pragma once
// Listening sockets for the HTTP servers of the project. One process per port: the socket is
// bound without SO_REUSEPORT, so a second instance on a taken port fails to start with a
// clear message instead of sharing the port's connections with the first.

#include <string>

namespace scramble::ops {

struct Listener {
  int fd = -1;
  int port = 0;      ///< the bound port (the one chosen when 0 was asked for)
  bool ipv6 = false;
};

/// Binds and listens on `host`:`port` (0: a free port) with a backlog of `backlog`
/// connections (the kernel caps it at net.core.somaxconn). fd -1 with `error` on failure.
Listener OpenListener(const std::string& host, int port, int backlog, std::string& error);

}  // namespace scramble::ops
