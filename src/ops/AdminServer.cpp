/*
 * Serves the health, readiness and metrics pages over HTTP with libmicrohttpd. Start gets a bound
 * socket from OpenListener and gives it to a daemon with its own polling thread, which calls
 * Handler::Access; that picks a reply by method and path and queues it through Answer. The
 * readiness callback and the registry's Render run on that thread, so the registry must outlive
 * the server.
 */
#include "ops/AdminServer.h"

#include "ops/Listener.h"

#include <microhttpd.h>
#include <unistd.h>

#include <cstring>

namespace scramble::ops {

namespace {
constexpr unsigned kAdminConnections = 32;
constexpr unsigned kAdminTimeoutSeconds = 5;
constexpr std::size_t kAdminConnectionMemory = 16 * 1024;

MHD_Result Answer(MHD_Connection* c, unsigned status, const std::string& body, const char* type) {
  // MUST_COPY is needed because `body` is often a temporary that is gone before the daemon sends
  // it.
  MHD_Response* r = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, type);
  const MHD_Result out = MHD_queue_response(c, status, r);
  // Gives up only this function's reference; the queued response keeps its own until it is sent.
  MHD_destroy_response(r);
  return out;
}
}  // namespace

struct AdminServer::Handler {
  static MHD_Result Access(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                           const char*, size_t* uploadSize, void** context) {
    auto* self = static_cast<AdminServer*>(cls);
    if (*context == nullptr) {
      // First call: headers only. Answer on the next, once any body has been passed (and dropped).
      *context = self;
      return MHD_YES;
    }
    // Setting the size to 0 tells the daemon that the chunk was consumed; the call with size 0
    // then gets the answer.
    if (*uploadSize != 0) {
      *uploadSize = 0;
      return MHD_YES;
    }
    constexpr const char* kText = "text/plain; charset=utf-8";
    if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0) {
      return Answer(c, MHD_HTTP_METHOD_NOT_ALLOWED, "only GET\n", kText);
    }
    if (std::strcmp(url, "/healthz") == 0) return Answer(c, MHD_HTTP_OK, "ok\n", kText);
    if (std::strcmp(url, "/readyz") == 0) {
      Readiness r = self->ready_ ? self->ready_() : Readiness{};
      return r.ready ? Answer(c, MHD_HTTP_OK, "ready\n", kText)
                     : Answer(c, MHD_HTTP_SERVICE_UNAVAILABLE, "not ready: " + r.reason + "\n", kText);
    }
    if (std::strcmp(url, "/metrics") == 0) {
      return Answer(c, MHD_HTTP_OK, self->metrics_.Render(), "text/plain; version=0.0.4; charset=utf-8");
    }
    return Answer(c, MHD_HTTP_NOT_FOUND, "not found\n", kText);
  }
};

AdminServer::AdminServer(const MetricRegistry& metrics, std::function<Readiness()> ready)
    : metrics_(metrics), ready_(std::move(ready)) {}

AdminServer::~AdminServer() { Stop(); }

int AdminServer::Start(const std::string& host, int port, std::string& error) {
  Stop();
  Listener l = OpenListener(host, port, 64, error);
  if (l.fd < 0) return -1;
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_AUTO | MHD_USE_ITC;
  if (l.ipv6) flags |= MHD_USE_IPv6;
  // The port argument is 0 because the socket is already bound. The options are read as varargs,
  // so the constants' types (unsigned, and size_t for the memory limit) must stay as MHD expects.
  daemon_ = MHD_start_daemon(flags, 0, nullptr, nullptr, &Handler::Access, this, MHD_OPTION_LISTEN_SOCKET, l.fd,
                             MHD_OPTION_CONNECTION_LIMIT, kAdminConnections, MHD_OPTION_CONNECTION_TIMEOUT,
                             kAdminTimeoutSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, kAdminConnectionMemory,
                             MHD_OPTION_END);
  if (!daemon_) {
    // No daemon took the socket over, so it is still ours to close.
    close(l.fd);
    error = "cannot start the admin server on " + host + ":" + std::to_string(l.port);
    return -1;
  }
  listenFd_ = l.fd;
  port_ = l.port;
  return port_;
}

void AdminServer::Stop() {
  if (!daemon_) return;
  // Quiescing hands the listening socket back, so that it is closed here exactly once.
  const int fd = MHD_quiesce_daemon(daemon_);
  // Returns once the polling thread has ended, so no handler can use this object afterwards.
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  if (fd >= 0) close(fd);
  listenFd_ = -1;
  port_ = -1;
}

}  // namespace scramble::ops
