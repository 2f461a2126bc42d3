/*
 * Turns a host and port into a listening TCP socket. It resolves the host, tries the addresses in
 * order until one can be bound and listened on, then reads back the port actually bound. If none
 * works, the error text comes from the last failure.
 */
#include "ops/Listener.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace scramble::ops {

Listener OpenListener(const std::string& host, int port, int backlog, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string where = host + ":" + std::to_string(port);
  // An empty host passes null, which with AI_PASSIVE means the wildcard address.
  const int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) {
    error = "cannot listen on " + where + ": " + gai_strerror(rc);
    return {};
  }
  Listener out;
  int lastErrno = 0;
  for (addrinfo* a = found; a && out.fd < 0; a = a->ai_next) {
    // Close-on-exec keeps the socket from leaking into programs this process starts, where it
    // would hold the port.
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      lastErrno = errno;
      continue;
    }
    // SO_REUSEADDR lets a restarted server bind while old connections linger in TIME_WAIT; on
    // Linux it never lets two sockets listen on one port (that would take SO_REUSEPORT).
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, backlog) != 0) {
      // Saved before close(), which may overwrite errno.
      lastErrno = errno;
      close(fd);
      continue;
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    // Asks the kernel for the address, because with port 0 the number is chosen only at bind.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    out.fd = fd;
    out.ipv6 = bound.ss_family == AF_INET6;
    out.port = out.ipv6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                        : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  }
  freeaddrinfo(found);
  if (out.fd < 0) {
    error = lastErrno == EADDRINUSE
                ? "cannot listen on " + where + ": the port is in use (is another instance running?)"
                : "cannot listen on " + where + ": " + std::strerror(lastErrno);
  }
  return out;
}

}  // namespace scramble::ops
