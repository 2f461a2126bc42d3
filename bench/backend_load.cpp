// Load on the account and leaderboard service, with figures rather than Google Benchmark's
// loops (a real server over loopback, many connections):
//
//   bench_backend_load polls [CONNECTIONS] [SECONDS] [SERVER_THREADS]
//       lookups and status polls on kept-alive connections: requests/s and latency percentiles
//   bench_backend_load registrations ACCOUNTS [POSTGRES_URL]
//       registrations per second through the core on an empty database and on one holding
//       ACCOUNTS accounts, SQLite (a file, full synchronisation) and PostgreSQL side by side
//   bench_backend_load attacks
//       the server's resident memory while six 100 MB chunked bodies and a two-million-line
//       header are pushed at it
#include "backend/BackendServer.h"
#include "ops/Metrics.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <pqxx/pqxx>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace scramble;
using namespace scramble::backend;

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

int Connect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

std::string Request(const std::string& body) {
  return "POST /GetUser.php HTTP/1.1\r\nHost: b\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

/// Reads one whole answer (headers and the Content-Length body); false when the connection ended.
bool ReadAnswer(int fd, std::string& buf) {
  buf.clear();
  char chunk[4096];
  for (;;) {
    const auto end = buf.find("\r\n\r\n");
    if (end != std::string::npos) {
      const auto at = buf.find("Content-Length: ");
      const std::size_t length = at == std::string::npos ? 0 : std::stoul(buf.substr(at + 16));
      if (buf.size() >= end + 4 + length) return true;
    }
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buf.append(chunk, static_cast<std::size_t>(n));
  }
}

std::unique_ptr<BackendServer> Serve(BackendSettings s, int& port, ops::MetricRegistry& m, ops::JsonLog& log,
                                     std::unique_ptr<BackendStore> store = nullptr) {
  std::string error;
  if (!store) store = BackendStore::Open(":memory:", error);
  auto server = std::make_unique<BackendServer>(std::make_unique<BackendCore>(std::move(store), s, nullptr), nullptr,
                                                &m, &log);
  port = server->Bind("127.0.0.1", 0, error);
  if (port < 0 || !server->Start(error)) {
    std::fprintf(stderr, "cannot serve: %s\n", error.c_str());
    std::exit(1);
  }
  return server;
}

int Polls(int connections, double seconds, int threads) {
  BackendSettings s;
  s.lookupsPerAddress = s.statusPollsPerAddress = s.accountWritesPerAddress = {0, 0};  // unlimited
  s.serverThreads = threads;
  s.connectionsPerAddress = static_cast<std::size_t>(connections) + 16;
  s.requestSeconds = seconds + 30;
  ops::MetricRegistry m;
  ops::JsonLog log(stderr, 10, 10);
  int port = 0;
  auto server = Serve(s, port, m, log);
  // A thousand players to look up and poll.
  std::vector<std::string> friendIds;
  {
    const int fd = Connect(port);
    std::string answer;
    for (int i = 0; i < 1000; ++i) {
      char guid[40];
      std::snprintf(guid, sizeof guid, "%08x-1111-4222-8333-444455556666", i);
      const std::string r = Request("action=add-user&username=Player" + std::to_string(i) + "&guid=" + guid);
      ::send(fd, r.data(), r.size(), MSG_NOSIGNAL);
      ReadAnswer(fd, answer);
      const std::string lookup = Request("action=get-details&username=Player" + std::to_string(i));
      ::send(fd, lookup.data(), lookup.size(), MSG_NOSIGNAL);
      ReadAnswer(fd, answer);
      friendIds.push_back(answer.substr(answer.size() - 32));
    }
    ::close(fd);
  }
  const int clientThreads = 4;
  std::atomic<bool> stop{false};
  std::vector<std::vector<double>> latencies(clientThreads);
  std::vector<std::thread> clients;
  const double start = Now();
  for (int t = 0; t < clientThreads; ++t) {
    clients.emplace_back([&, t] {
      std::vector<int> fds;
      for (int i = t; i < connections; i += clientThreads) fds.push_back(Connect(port));
      std::vector<double> sentAt(fds.size());
      std::string answer;
      unsigned n = static_cast<unsigned>(t) * 7919u;
      while (!stop) {
        // Every connection has one request out at a time: send on all, then read all.
        for (std::size_t i = 0; i < fds.size(); ++i, ++n) {
          const std::string body = n % 2 ? "action=get-details&username=Player" + std::to_string(n % 1000)
                                         : "action=get-status&guid=" + friendIds[n % 1000];
          const std::string r = Request(body);
          sentAt[i] = Now();
          ::send(fds[i], r.data(), r.size(), MSG_NOSIGNAL);
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
          if (!ReadAnswer(fds[i], answer) || answer.find("success") == std::string::npos) {
            std::fprintf(stderr, "a request failed: %s\n", answer.c_str());
            std::exit(1);
          }
          latencies[t].push_back(Now() - sentAt[i]);
        }
        if (Now() - start > seconds) stop = true;
      }
      for (int fd : fds) ::close(fd);
    });
  }
  for (auto& c : clients) c.join();
  const double elapsed = Now() - start;
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  auto pct = [&](double p) { return all[static_cast<std::size_t>(p * static_cast<double>(all.size() - 1))] * 1000; };
  std::printf("polls: %d kept-alive connections, %d server thread(s), %.1f s: %zu requests, %.0f requests/s, "
              "latency p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
              connections, threads, elapsed, all.size(), static_cast<double>(all.size()) / elapsed, pct(0.5),
              pct(0.99), all.back() * 1000);
  server->Stop();
  return 0;
}

void FillSqlite(const std::string& path, long accounts) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO accounts (private_id, friend_id, username, online, last_seen, named_at, name_seq) "
                     "VALUES (printf('%032x', ?1), printf('f%031x', ?1), 'Filler' || ?1, 0, 1, 1, ?1)",
                     -1, &s, nullptr);
  for (long i = 1; i <= accounts; ++i) {
    sqlite3_bind_int64(s, 1, i);
    sqlite3_step(s);
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void FillPostgres(const std::string& url, long accounts) {
  pqxx::connection c(url);
  pqxx::work w(c);
  w.exec_params("INSERT INTO accounts (private_id, friend_id, username, online, last_seen, named_at, name_seq) "
                "SELECT lpad(to_hex(i), 32, '0'), 'f' || lpad(to_hex(i), 31, '0'), 'Filler' || i, FALSE, 1, 1, "
                "nextval('account_name_seq') FROM generate_series(1, $1::bigint) AS i",
                accounts);
  w.commit();
  pqxx::nontransaction n(c);
  n.exec("ANALYZE accounts");
}

/// Registrations per second through the core.
double Register(BackendStore* store, int count) {
  BackendSettings s;
  s.accountWritesPerAddress = {0, 0};
  std::unique_ptr<BackendStore> owned(store);
  BackendCore core(std::move(owned), s, nullptr);
  const double start = Now();
  for (int i = 0; i < count; ++i) {
    char guid[40];
    std::snprintf(guid, sizeof guid, "%08x-9999-4222-8333-444455556666", i);
    auto a = core.Handle({BackendCore::kAccountsPath,
                          std::string("action=add-user&username=New") + std::to_string(i) + "&guid=" + guid,
                          "198.51.100.1", 1000.0 + i});
    if (a.body.rfind("success", 0) != 0) {
      std::fprintf(stderr, "registration failed: %s %s\n", a.body.c_str(), a.failure.c_str());
      std::exit(1);
    }
  }
  return count / (Now() - start);
}

int Registrations(long accounts, const std::string& postgres) {
  const int count = 2000;
  const auto dir = std::filesystem::temp_directory_path() / ("scramble-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string error;
  std::printf("registrations through the core, %d each:\n", count);
  for (long size : {0L, accounts}) {
    const std::string path = (dir / ("accounts-" + std::to_string(size) + ".db")).string();
    BackendStore::Open(path, error).reset();  // the schema
    FillSqlite(path, size);
    std::unique_ptr<BackendStore> store = BackendStore::Open(path, error);
    const double lite = Register(store.release(), count);
    double pg = 0;
    if (!postgres.empty()) {
      // A database of its own for each size, made on the server the URL names.
      const std::string name = "bench_" + std::to_string(::getpid()) + "_" + std::to_string(size);
      {
        pqxx::connection c(postgres);
        pqxx::nontransaction n(c);
        n.exec("CREATE DATABASE " + name);
      }
      const std::string url = postgres.substr(0, postgres.rfind('/') + 1) + name;
      BackendStore::OpenPostgres(url, error).reset();
      FillPostgres(url, size);
      pg = Register(BackendStore::OpenPostgres(url, error).release(), count);
    }
    std::printf("  %8ld accounts: SQLite %7.0f/s   PostgreSQL %7.0f/s\n", size, lite, pg);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}

int Attacks() {
  ops::MetricRegistry m;
  ops::JsonLog log(stderr, 5, 5);
  int port = 0;
  BackendSettings s;
  auto server = Serve(s, port, m, log);
  std::atomic<double> peak{ops::ResidentBytes()};
  const double before = peak;
  std::atomic<bool> stop{false};
  std::thread watch([&] {
    while (!stop) {
      peak = std::max(peak.load(), ops::ResidentBytes());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  auto push = [&](const std::string& head, const std::string& piece, std::size_t total) {
    const int fd = Connect(port);
    timeval t{0, 200000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
    std::size_t sent = 0;
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    while (sent < total) {
      const ssize_t n = ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return sent;
  };
  const std::string chunk(65536, 'x');
  char size[16];
  std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
  std::vector<std::thread> attackers;
  std::atomic<std::size_t> pushed{0};
  for (int i = 0; i < 6; ++i) {
    attackers.emplace_back([&] {
      pushed += push("POST /leaderboard/core.php HTTP/1.1\r\nHost: b\r\nTransfer-Encoding: chunked\r\n\r\n",
                     std::string(size) + chunk + "\r\n", 100u << 20);
    });
  }
  std::string lines;
  while (lines.size() < 65536) lines += "A: b\r\n";
  attackers.emplace_back([&] {
    pushed += push("POST /GetUser.php HTTP/1.1\r\nHost: b\r\n", lines, 2000000u * 6);
  });
  for (auto& a : attackers) a.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stop = true;
  watch.join();
  std::printf("attacks: six 100 MB chunked bodies and two million header lines: resident %.1f MB before, "
              "%.1f MB at the peak; the attackers got %.2f MB into the sockets, the server read %.2f MB\n",
              before / 1e6, peak / 1e6, static_cast<double>(pushed.load()) / 1e6,
              static_cast<double>(server->bytesRead()) / 1e6);
  server->Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "polls") {
    return Polls(argc > 2 ? std::atoi(argv[2]) : 200, argc > 3 ? std::atof(argv[3]) : 5, argc > 4 ? std::atoi(argv[4]) : 1);
  }
  if (mode == "registrations") return Registrations(argc > 2 ? std::atol(argv[2]) : 1000000, argc > 3 ? argv[3] : "");
  if (mode == "attacks") return Attacks();
  std::fprintf(stderr, "usage: bench_backend_load polls [CONNECTIONS] [SECONDS] [THREADS] | registrations ACCOUNTS "
                       "[POSTGRES_URL] | attacks\n");
  return 2;
}
