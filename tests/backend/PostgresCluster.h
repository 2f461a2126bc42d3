#pragma once
// A private PostgreSQL cluster for tests: made with initdb in a temporary folder, started with
// pg_ctl on a free loopback port, stopped and removed when the test process ends. PostgreSQL
// refuses to run as root, so as root it runs as the "postgres" user (scripts/setup.sh makes
// sure there is one).

#include "support/FreePort.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <pqxx/pqxx>

namespace scramble::backend::testing {

class PostgresCluster {
 public:
  /// The cluster of this test process, started on first use; null with `error` when it cannot be.
  static PostgresCluster* Get(std::string& error) {
    static std::unique_ptr<PostgresCluster> cluster;
    static std::string failure;
    if (!cluster && failure.empty()) {
      auto c = std::unique_ptr<PostgresCluster>(new PostgresCluster);
      if (c->Start(failure)) cluster = std::move(c);
    }
    error = failure;
    return cluster.get();
  }

  ~PostgresCluster() {
    Run(bin_ + "/pg_ctl -D " + data_ + " -m immediate stop >/dev/null 2>&1");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  /// A new, empty database; its connection URL.
  std::string NewDatabase() {
    const std::string name = "t" + std::to_string(++databases_);
    pqxx::connection c(Url("postgres"));
    pqxx::nontransaction n(c);
    n.exec("CREATE DATABASE " + name);
    return Url(name);
  }
  std::string Url(const std::string& db) const {
    return "postgresql://scramble@127.0.0.1:" + std::to_string(port_) + "/" + db;
  }

 private:
  PostgresCluster() = default;

  bool Start(std::string& error) {
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec_)) {
      if (std::filesystem::exists(entry.path() / "bin/initdb") && entry.path().string() + "/bin" > bin_) {
        bin_ = entry.path().string() + "/bin";
      }
    }
    if (bin_.empty()) {
      error = "no PostgreSQL server under /usr/lib/postgresql (scripts/setup.sh installs it)";
      return false;
    }
    char folder[] = "/tmp/scramble-pg-XXXXXX";
    if (!mkdtemp(folder)) {
      error = "cannot make a folder for the cluster";
      return false;
    }
    dir_ = folder;
    data_ = dir_ + "/data";
    if (geteuid() == 0) {
      const passwd* pg = getpwnam("postgres");
      if (!pg) {
        error = "running as root and there is no \"postgres\" user to run PostgreSQL as";
        return false;
      }
      if (chown(dir_.c_str(), pg->pw_uid, pg->pw_gid) != 0) {
        error = "cannot hand the cluster's folder to the postgres user";
        return false;
      }
      as_ = "runuser -u postgres -- ";
    }
    port_ = scramble::testing::FreeLoopbackPort();
    if (!Run(bin_ + "/initdb -D " + data_ + " -U scramble --auth=trust -E UTF8 --no-sync >" + dir_ +
             "/initdb.log 2>&1")) {
      error = "initdb failed (see " + dir_ + "/initdb.log)";
      return false;
    }
    if (!Run(bin_ + "/pg_ctl -D " + data_ + " -l " + dir_ + "/server.log -w -t 60 -o \"-p " +
             std::to_string(port_) + " -k " + dir_ + " -c listen_addresses=127.0.0.1\" start >/dev/null 2>&1")) {
      error = "the PostgreSQL server did not start (see " + dir_ + "/server.log)";
      return false;
    }
    return true;
  }

  bool Run(const std::string& command) const { return std::system((as_ + command).c_str()) == 0; }

  std::error_code ec_;
  std::string bin_, dir_, data_, as_;
  int port_ = 0;
  int databases_ = 0;
};

}  // namespace scramble::backend::testing
