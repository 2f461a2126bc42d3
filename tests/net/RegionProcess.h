#pragma once
// What the region's tests share: child processes with their output in a file (the nodes, a
// Redis, bots), a bounded wait, and a Redis of the test's own on a free loopback port.

#include "support/FreePort.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace scramble::net::testing {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

/// Waits (boundedly) for `done`, checking every few milliseconds.
inline bool WaitFor(double seconds, const std::function<bool()>& done) {
  auto t0 = Steady::now();
  while (std::chrono::duration<double>(Steady::now() - t0).count() < seconds) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// A child process whose standard error (and output) go to a file.
class Process {
 public:
  Process() = default;
  Process(const std::vector<std::string>& argv, fs::path log) : log_(std::move(log)) {
    pid_ = fork();
    if (pid_ == 0) {
      int fd = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      dup2(fd, 2);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  Process(Process&& o) noexcept { *this = std::move(o); }
  Process& operator=(Process&& o) noexcept {
    std::swap(pid_, o.pid_);
    std::swap(log_, o.log_);
    std::swap(status_, o.status_);
    return *this;
  }
  ~Process() {
    if (running()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool running() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      return false;
    }
    return true;
  }
  void Signal(int signal) { kill(pid_, signal); }
  /// The exit code once it ended within `seconds`; -1 otherwise (or when killed by a signal).
  int WaitExit(double seconds) {
    if (!WaitFor(seconds, [&] { return !running(); }) || !status_ || !WIFEXITED(*status_)) return -1;
    return WEXITSTATUS(*status_);
  }
  std::string log() const { return ReadFile(log_); }
  /// The first number that `pattern`'s group catches in the log, waiting for it to appear.
  int Await(const std::string& pattern, double seconds = 10) {
    std::regex re(pattern);
    int found = -1;
    WaitFor(seconds, [&] {
      std::smatch m;
      std::string text = log();
      if (std::regex_search(text, m, re)) found = std::stoi(m[1]);
      return found >= 0 || !running();
    });
    return found;
  }

 private:
  pid_t pid_ = -1;
  fs::path log_;
  std::optional<int> status_;
};

/// A redis-server of the test's own: on a free loopback port, its files in `dir`, nothing saved.
class OwnRedis {
 public:
  explicit OwnRedis(std::filesystem::path dir) : dir_(std::move(dir)), port_(scramble::testing::FreeLoopbackPort()) {
    std::filesystem::create_directories(dir_);
    Start();
  }
  /// Starts it (again, after `Kill`) on the same port; false when it did not come up.
  bool Start() {
    process_ = Process({"redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1", "--dir", dir_.string(),
                        "--save", "", "--appendonly", "no"},
                       dir_ / "redis.log");
    ready_ = WaitFor(10, [&] { return process_.log().find("Ready to accept") != std::string::npos; });
    return ready_;
  }
  void Kill() {
    process_.Signal(SIGKILL);
    process_.WaitExit(5);
    ready_ = false;
  }
  bool ready() const { return ready_; }
  int port() const { return port_; }
  std::string log() const { return process_.log(); }

 private:
  std::filesystem::path dir_;
  int port_;
  Process process_;
  bool ready_ = false;
};

}  // namespace scramble::net::testing
