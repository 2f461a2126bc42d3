#include "backend/BackendServer.h"

#include "ops/Listener.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <linux/tcp.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace scramble::backend {

namespace {

double Steady() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string AddressText(const sockaddr* a) {
  char text[INET6_ADDRSTRLEN] = "";
  if (!a) return "unknown";
  if (a->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
  } else if (a->sa_family == AF_INET6) {
    const auto* six = reinterpret_cast<const sockaddr_in6*>(a);
    if (IN6_IS_ADDR_V4MAPPED(&six->sin6_addr)) {
      inet_ntop(AF_INET, reinterpret_cast<const unsigned char*>(&six->sin6_addr) + 12, text, sizeof text);
    } else {
      inet_ntop(AF_INET6, &six->sin6_addr, text, sizeof text);
    }
  }
  return text[0] ? text : "unknown";
}

bool IsAddress(const std::string& s) {
  unsigned char buf[sizeof(in6_addr)];
  return inet_pton(AF_INET, s.c_str(), buf) == 1 || inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

/// What the metrics call an answer.
const char* AnswerKind(const BackendAnswer& a) {
  switch (a.status) {
    case 200: return a.body.rfind("success", 0) == 0 ? "success" : "error";
    case 400: return "malformed";
    case 404: return "not-found";
    case 405: return "wrong-method";
    case 413: return "too-large";
    case 429: return "too-many";
    default: return a.status >= 500 ? "failed" : "other";
  }
}

MHD_Result Queue(MHD_Connection* c, unsigned status, const std::string& body, bool close) {
  MHD_Response* r = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (!r) return MHD_NO;
  MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8");
  if (close) MHD_add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
  const MHD_Result out = MHD_queue_response(c, status, r);
  MHD_destroy_response(r);
  return out;
}

}  // namespace

namespace {
/// Workers that ask the core; the core answers one request at a time, so a few are enough to
/// keep it busy while others wait on their hooks or on the database.
constexpr int kWorkers = 8;
/// The status of an answer the HTTP library made on its own, read from its log line.
thread_local unsigned gLibraryStatus = 0;
}  // namespace

struct BackendServer::Connection {
  int fd = -1;
  std::string peer;
  bool counted = false;   ///< in perAddress_
  double deadline = 0;    ///< steady seconds by which the current request must be whole
  bool busy = false;      ///< the core is answering it
  bool cut = false;       ///< the watchdog shut it down
  unsigned lastStatus = 0;  ///< the status of the last answer this server queued on it
  std::uint64_t receivedAtAnswer = 0;  ///< bytes the socket had received when the last answer went
};

/// Bytes the socket has received so far (the kernel's count).
std::uint64_t BytesReceived(int fd) {
  tcp_info tcp{};
  socklen_t length = sizeof tcp;
  return fd >= 0 && getsockopt(fd, IPPROTO_TCP, TCP_INFO, &tcp, &length) == 0 ? tcp.tcpi_bytes_received : 0;
}

struct BackendServer::Request {
  std::string body;
  std::string address;
  double start = 0;
  bool answered = false;  ///< refused before its body was read
};

struct BackendServer::Callbacks {
  static Connection* Of(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Connection*>(info->socket_context) : nullptr;
  }

  static MHD_Result Accept(void* cls, const sockaddr* addr, socklen_t) {
    auto* self = static_cast<BackendServer*>(cls);
    if (self->draining_) return MHD_NO;
    const std::string peer = AddressText(addr);
    if (self->Trusted(peer)) return MHD_YES;
    bool full = false;
    {
      std::lock_guard lock(self->connMutex_);
      self->ForgetStaleAdmissions(peer, Steady());
      std::size_t& count = self->perAddress_[peer];
      full = count >= self->settings_.connectionsPerAddress;
      if (full) {
        if (count == 0) self->perAddress_.erase(peer);
      } else {
        // Counted now, not when the connection starts: other pool threads admit meanwhile.
        ++count;
        self->admitted_[peer].push_back(Steady());
      }
    }
    if (full) {
      self->Refused("connections-per-address", peer);
      return MHD_NO;
    }
    return MHD_YES;
  }

  static void Notify(void* cls, MHD_Connection* c, void** socketContext, MHD_ConnectionNotificationCode code) {
    auto* self = static_cast<BackendServer*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      auto conn = std::make_unique<Connection>();
      if (const auto* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD)) conn->fd = info->connect_fd;
      if (const auto* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS)) {
        conn->peer = AddressText(info->client_addr);
      }
      // Answers go out at once: no waiting for more bytes to fill a segment.
      const int one = 1;
      if (conn->fd >= 0) setsockopt(conn->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      conn->deadline = Steady() + self->settings_.requestSeconds;
      *socketContext = conn.get();
      std::lock_guard lock(self->connMutex_);
      if (!self->Trusted(conn->peer)) {
        auto admitted = self->admitted_.find(conn->peer);
        if (admitted != self->admitted_.end()) {
          admitted->second.pop_back();
          if (admitted->second.empty()) self->admitted_.erase(admitted);
        } else {
          ++self->perAddress_[conn->peer];
        }
        conn->counted = true;
      }
      self->connections_.emplace(conn.get(), std::move(conn));
      self->open_.Add(1);
      return;
    }
    auto* conn = static_cast<Connection*>(*socketContext);
    if (!conn) return;
    // What was read from the socket, by the kernel's own count: bytes received less those
    // still waiting in the socket's queue, whatever the HTTP library kept or threw away.
    tcp_info tcp{};
    socklen_t tcpLength = sizeof tcp;
    int queued = 0;
    if (conn->fd >= 0 && getsockopt(conn->fd, IPPROTO_TCP, TCP_INFO, &tcp, &tcpLength) == 0 &&
        ioctl(conn->fd, SIOCINQ, &queued) == 0 && tcp.tcpi_bytes_received >= static_cast<std::uint64_t>(queued)) {
      const std::uint64_t read = tcp.tcpi_bytes_received - static_cast<std::uint64_t>(queued);
      self->bytesRead_ += read;
      self->read_.Add(static_cast<double>(read));
    }
    // An answer of the HTTP library's own (headers too large, a broken request line) is a
    // refusal too. The library tells it only in its log, on this thread, just before closing.
    if (gLibraryStatus >= 400) {
      self->Refused(gLibraryStatus == MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE || gLibraryStatus == MHD_HTTP_URI_TOO_LONG
                        ? "headers-too-large"
                        : "malformed-http",
                    conn->peer);
    }
    gLibraryStatus = 0;
    std::lock_guard lock(self->connMutex_);
    if (conn->counted) {
      auto it = self->perAddress_.find(conn->peer);
      if (it != self->perAddress_.end() && --it->second == 0) self->perAddress_.erase(it);
    }
    self->connections_.erase(conn);
    self->open_.Add(-1);
    *socketContext = nullptr;
  }

  static MHD_Result RefuseEarly(BackendServer* self, MHD_Connection* c, Request* req, unsigned status,
                                const char* body, const char* reason) {
    req->answered = true;
    self->Refused(reason, req->address);
    self->requests_.With({"none", reason}).Add();
    if (Connection* conn = Of(c)) conn->lastStatus = status;
    // The rest of the request is not read: the connection closes after the answer.
    return Queue(c, status, body, true);
  }

  static MHD_Result Access(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                           const char* upload, size_t* uploadSize, void** context) {
    auto* self = static_cast<BackendServer*>(cls);
    const BackendSettings& s = self->settings_;
    auto* req = static_cast<Request*>(*context);
    if (!req) {
      req = new Request;
      *context = req;
      ++self->inFlight_;
      req->start = Steady();
      Connection* conn = Of(c);
      req->address = self->ClientAddress(c, conn ? conn->peer : "unknown");
      std::size_t headers = 0;
      MHD_get_connection_values(
          c, MHD_HEADER_KIND,
          [](void* n, MHD_ValueKind, const char*, const char*) {
            ++*static_cast<std::size_t*>(n);
            return MHD_YES;
          },
          &headers);
      if (headers > s.maxHeaders) {
        return RefuseEarly(self, c, req, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, "error: too many header lines",
                           "too-many-headers");
      }
      if (std::strcmp(url, BackendCore::kAccountsPath) != 0 && std::strcmp(url, BackendCore::kLeaderboardPath) != 0) {
        return RefuseEarly(self, c, req, MHD_HTTP_NOT_FOUND, "error: no such endpoint", "no-such-endpoint");
      }
      if (std::strcmp(method, "POST") != 0) {
        return RefuseEarly(self, c, req, MHD_HTTP_METHOD_NOT_ALLOWED, "error: only POST is answered here",
                           "wrong-method");
      }
      if (const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
        unsigned long long n = 0;
        const char* end = length + std::strlen(length);
        auto [p, ec] = std::from_chars(length, end, n);
        if (ec != std::errc() || p != end || n > s.maxBodyBytes) {
          return RefuseEarly(self, c, req, MHD_HTTP_CONTENT_TOO_LARGE,
                             ("error: the request is larger than " + std::to_string(s.maxBodyBytes) + " bytes").c_str(),
                             "body-too-large");
        }
      }
      return MHD_YES;
    }
    if (*uploadSize != 0) {
      const std::size_t n = *uploadSize;
      *uploadSize = 0;
      if (req->answered) return MHD_YES;
      if (req->body.size() + n > s.maxBodyBytes) {
        // A body in chunks that outgrows the limit: refused where it crosses it, the rest unread.
        req->answered = true;
        self->Refused("body-too-large", req->address);
        self->requests_.With({"none", "too-large"}).Add();
        if (Connection* conn = Of(c)) conn->lastStatus = MHD_HTTP_CONTENT_TOO_LARGE;
        const std::string body = "error: the request is larger than " + std::to_string(s.maxBodyBytes) + " bytes";
        return Queue(c, MHD_HTTP_CONTENT_TOO_LARGE, body, true) == MHD_YES ? MHD_YES : MHD_NO;
      }
      req->body.append(upload, n);
      return MHD_YES;
    }
    if (req->answered) return MHD_YES;

    // The core is asked on a worker of the server's own: the connection waits, suspended,
    // while the threads that read and write connections go on serving the others.
    Connection* conn = Of(c);
    if (conn) {
      std::lock_guard lock(self->connMutex_);
      conn->busy = true;
    }
    req->answered = true;
    MHD_suspend_connection(c);
    self->Post([self, c, conn, req, path = std::string(url)] { self->Answer(c, conn, req, path); });
    return MHD_YES;
  }

  static void Completed(void* cls, MHD_Connection* c, void** context, MHD_RequestTerminationCode) {
    auto* self = static_cast<BackendServer*>(cls);
    auto* req = static_cast<Request*>(*context);
    if (!req) return;
    delete req;
    *context = nullptr;
    if (Connection* conn = Of(c)) {
      std::lock_guard lock(self->connMutex_);
      conn->deadline = Steady() + self->settings_.requestSeconds;
      conn->receivedAtAnswer = BytesReceived(conn->fd);
    }
    if (--self->inFlight_ == 0) {
      std::lock_guard lock(self->connMutex_);
      self->idle_.notify_all();
    }
  }

  static void Log(void* cls, const char* format, va_list args) {
    auto* self = static_cast<BackendServer*>(cls);
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string_view message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.remove_suffix(1);
    constexpr std::string_view kStatus = "HTTP response code is ";
    if (auto at = message.find(kStatus); at != std::string_view::npos) {
      std::from_chars(message.data() + at + kStatus.size(), message.data() + message.size(), gLibraryStatus);
      // The library's own answer bodies are HTML: the status is what matters in the log.
      message = message.substr(0, at + kStatus.size() + 3);
    }
    self->log_.Write("warn", "http", {{"message", message}});
  }
};

BackendServer::BackendServer(std::unique_ptr<BackendCore> core, std::function<double()> clock,
                             ops::MetricRegistry* metrics, ops::JsonLog* log)
    : core_(std::move(core)),
      clock_(std::move(clock)),
      settings_(core_->settings()),
      ownMetrics_(metrics ? nullptr : std::make_unique<ops::MetricRegistry>()),
      ownLog_(log ? nullptr : std::make_unique<ops::JsonLog>(stderr)),
      metrics_(metrics ? *metrics : *ownMetrics_),
      log_(log ? *log : *ownLog_),
      requests_(metrics_.Counters("backend_requests_total", "Requests answered, by action and answer.",
                                  {"action", "answer"})),
      refusals_(metrics_.Counters("backend_refusals_total", "Requests and connections refused, by reason.",
                                  {"reason"})),
      latency_(metrics_.Histograms("backend_request_duration_seconds",
                                   "Time from a request's headers to its answer, by action.", ops::LatencyBuckets(),
                                   {"action"})),
      databaseErrors_(metrics_.Counters("backend_database_errors_total", "Requests failed by the database, by action.",
                                        {"action"})),
      open_(metrics_.Gauges("backend_open_connections", "Connections open now.").Get()),
      idleClosed_(metrics_.Counters("backend_idle_connections_closed_total",
                                    "Kept-alive connections closed after requestSeconds without a request.")
                      .Get()),
      read_(metrics_.Counters("backend_bytes_read_total", "Bytes read from connections that have closed.")
                .Get()) {
  if (!clock_) {
    clock_ = [] {
      return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
  }
  metrics_.GaugeFunction("backend_requests_in_flight", "Requests begun and not yet answered.",
                         [this] { return static_cast<double>(inFlight_.load()); });
}

BackendServer::~BackendServer() { Stop(); }

void BackendServer::Answer(MHD_Connection* c, Connection* conn, Request* req, const std::string& path) {
  BackendRequest r{path, std::move(req->body), req->address, 0};
  if (onRequest) onRequest(r);
  BackendAnswer a;
  {
    std::lock_guard lock(mutex_);
    r.now = clock_();
    a = core_->Handle(r);
  }
  if (conn) {
    std::lock_guard lock(connMutex_);
    conn->busy = false;
    conn->lastStatus = static_cast<unsigned>(a.status);
  }
  requests_.With({a.action, AnswerKind(a)}).Add();
  latency_.With({a.action}).Observe(Steady() - req->start);
  if (!a.refusal.empty() && a.refusal != "no-such-endpoint") Refused(a.refusal, r.address, a.action);
  if (!a.failure.empty()) {
    databaseErrors_.With({a.action}).Add();
    log_.Write("error", "database-error", {{"action", a.action}, {"address", r.address}, {"error", a.failure}});
  }
  // A suspended connection takes its answer from any thread; resuming sends it.
  Queue(c, static_cast<unsigned>(a.status), a.body, draining_);
  MHD_resume_connection(c);
}

void BackendServer::Post(std::function<void()> job) {
  {
    std::lock_guard lock(jobMutex_);
    if (!stopJobs_) {
      jobs_.push_back(std::move(job));
      jobReady_.notify_one();
      return;
    }
  }
  job();  // stopping: no worker takes it any more
}

void BackendServer::Work() {
  std::unique_lock lock(jobMutex_);
  for (;;) {
    jobReady_.wait(lock, [this] { return stopJobs_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and nothing left to answer
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

void BackendServer::UseTls(std::string certificatePem, std::string keyPem) {
  cert_ = std::move(certificatePem);
  key_ = std::move(keyPem);
}

int BackendServer::Bind(const std::string& host, int port, std::string& error) {
  ops::Listener l = ops::OpenListener(host, port, settings_.listenBacklog, error);
  if (l.fd < 0) return -1;
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = l.fd;
  ipv6_ = l.ipv6;
  return l.port;
}

void BackendServer::ForgetStaleAdmissions(const std::string& peer, double now) {
  auto admitted = admitted_.find(peer);
  if (admitted == admitted_.end()) return;
  // A connection starts within moments of its admission, on the thread that admitted it.
  constexpr double kStartSeconds = 5;
  auto& times = admitted->second;
  std::size_t stale = 0;
  while (stale < times.size() && now - times[stale] > kStartSeconds) ++stale;
  if (stale == 0) return;
  times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(stale));
  auto count = perAddress_.find(peer);
  if (count != perAddress_.end()) {
    count->second -= std::min(count->second, stale);
    if (count->second == 0) perAddress_.erase(count);
  }
  if (times.empty()) admitted_.erase(admitted);
}

bool BackendServer::Start(std::string& error) {
  if (listenFd_ < 0) {
    error = "the server is not bound to a port";
    return false;
  }
  const unsigned threads = settings_.serverThreads > 0
                               ? static_cast<unsigned>(settings_.serverThreads)
                               : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  // The connection's memory holds its request line and headers, what it reads and what it
  // writes: room for the headers twice over and a body, and not more.
  const std::size_t memory = std::max<std::size_t>(16 * 1024, 2 * settings_.maxHeaderBytes + settings_.maxBodyBytes);
  const unsigned idleSeconds = static_cast<unsigned>(std::ceil(settings_.requestSeconds)) + 1;
  std::vector<MHD_OptionItem> options = {
      {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&Callbacks::Log), this},
      {MHD_OPTION_LISTEN_SOCKET, listenFd_, nullptr},
      {MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(threads), nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(settings_.maxConnections), nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(idleSeconds), nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(memory), nullptr},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Callbacks::Completed), this},
      {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&Callbacks::Notify), this},
  };
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
  if (ipv6_) flags |= MHD_USE_IPv6;
  if (!cert_.empty()) {
    flags |= MHD_USE_TLS;
    options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, key_.data()});
    options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, cert_.data()});
  }
  options.push_back({MHD_OPTION_END, 0, nullptr});
  daemon_ = MHD_start_daemon(flags, 0, &Callbacks::Accept, this, &Callbacks::Access, this, MHD_OPTION_ARRAY,
                             options.data(), MHD_OPTION_END);
  if (!daemon_) {
    error = cert_.empty() ? "cannot start the HTTP server"
                          : "cannot start the HTTPS server (is the certificate or key unreadable or mismatched?)";
    return false;
  }
  listenFd_ = -1;  // the daemon's now, until it is quiesced
  stopJobs_ = false;
  for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { Work(); });
  stopWatch_ = false;
  watchdog_ = std::thread([this] { Watch(); });
  return true;
}

void BackendServer::Watch() {
  const auto step = std::chrono::duration<double>(std::clamp(settings_.requestSeconds / 10, 0.01, 0.25));
  std::unique_lock lock(connMutex_);
  while (!stopWatch_) {
    idle_.wait_for(lock, step);
    const double now = Steady();
    std::vector<std::string> cut;
    for (auto& [key, conn] : connections_) {
      if (conn->busy || conn->cut || now <= conn->deadline || conn->fd < 0) continue;
      // Shutting the socket down wakes the connection's thread, which sees it end and closes
      // it; the descriptor stays the library's to close. A kept-alive connection that sent
      // nothing since its last answer is only idle: closed, not refused.
      const bool idle = conn->lastStatus != 0 && BytesReceived(conn->fd) == conn->receivedAtAnswer;
      shutdown(conn->fd, SHUT_RDWR);
      conn->cut = true;
      if (idle) {
        idleClosed_.Add();
      } else {
        cut.push_back(conn->peer);
      }
    }
    lock.unlock();
    for (const auto& peer : cut) Refused("deadline", peer);
    lock.lock();
  }
}

void BackendServer::Drain(double seconds) {
  if (!daemon_) return;
  draining_ = true;
  const int fd = MHD_quiesce_daemon(daemon_);
  if (fd >= 0) close(fd);
  log_.Write("info", "draining", {{"inFlight", inFlight_.load()}});
  {
    std::unique_lock lock(connMutex_);
    idle_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return inFlight_ == 0; });
  }
  Stop();
}

void BackendServer::Stop() {
  if (daemon_) {
    const int fd = MHD_quiesce_daemon(daemon_);
    // Every suspended connection gets its answer (and is resumed) before the daemon stops.
    {
      std::lock_guard lock(jobMutex_);
      stopJobs_ = true;
      jobReady_.notify_all();
    }
    for (auto& w : workers_) w.join();
    workers_.clear();
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    if (fd >= 0) close(fd);
  }
  if (watchdog_.joinable()) {
    {
      std::lock_guard lock(connMutex_);
      stopWatch_ = true;
      idle_.notify_all();
    }
    watchdog_.join();
  }
  if (listenFd_ >= 0) {
    close(listenFd_);
    listenFd_ = -1;
  }
}

bool BackendServer::Ready(std::string& why) {
  if (draining_) {
    why = "draining";
    return false;
  }
  if (!daemon_) {
    why = "not serving";
    return false;
  }
  return core_->store().Ping(why);
}

void BackendServer::Refused(const std::string& reason, const std::string& address, const std::string& action) {
  refusals_.With({reason}).Add();
  if (action.empty()) {
    log_.Write("warn", "refused", {{"reason", reason}, {"address", address}});
  } else {
    log_.Write("warn", "refused", {{"reason", reason}, {"address", address}, {"action", action}});
  }
}

bool BackendServer::Trusted(const std::string& peer) const {
  return std::find(settings_.trustedProxies.begin(), settings_.trustedProxies.end(), peer) !=
         settings_.trustedProxies.end();
}

std::string BackendServer::ClientAddress(MHD_Connection* c, const std::string& peer) const {
  if (!Trusted(peer)) return peer;
  const char* forwarded = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "X-Forwarded-For");
  if (!forwarded) return peer;
  // Each proxy appends the address it got the request from: walking from the right past the
  // trusted proxies finds the first address nobody trusted vouches for beyond.
  std::string_view list(forwarded);
  while (!list.empty()) {
    const std::size_t comma = list.rfind(',');
    const std::string entry = Trim(comma == std::string_view::npos ? list : list.substr(comma + 1));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(0, comma);
    if (!IsAddress(entry)) return peer;
    if (!Trusted(entry)) return entry;
  }
  return peer;
}

}  // namespace scramble::backend
