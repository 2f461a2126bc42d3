#pragma once
// The game in a window on a display of its own (Xvfb), driven as a person would drive it: the
// pointer and the keys through xdotool, what is on screen read from the client's screenshot
// records (what it drew, with every widget's rectangle).
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace driven {

namespace fs = std::filesystem;

/// The widget of a record drawn for `object`, or null.
inline const nlohmann::json* WidgetIn(const nlohmann::json& record, const std::string& object) {
  for (const auto& w : record["widgets"]) {
    if (w["object"] == object) return &w;
  }
  return nullptr;
}
/// Whether the record shows `object` where the player can operate it.
inline bool Operable(const nlohmann::json& record, const std::string& object) {
  const nlohmann::json* w = WidgetIn(record, object);
  return w && (*w)["interactive"].get<bool>();
}
/// Whether some text drawn in the record contains `part`.
inline bool ShowsText(const nlohmann::json& record, const std::string& part) {
  for (const auto& t : record["texts"]) {
    if (t["text"].get<std::string>().find(part) != std::string::npos) return true;
  }
  return false;
}

class DrivenWindow {
 public:
  /// A folder of its own for the client, `scratch/name`, with the user's data folder inside it.
  DrivenWindow(const fs::path& scratch, const std::string& name) : dir(scratch / name) {
    fs::remove_all(dir);
    fs::create_directories(dir / "shots");
    fs::create_directories(dataFolder());
  }
  /// Starts `binary arguments` (the window's size and the screenshot folder are added).
  void Start(const std::string& binary, const std::string& arguments, int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string inner = "echo $$ > " + (dir / "pid").string() + "; echo \"$DISPLAY $XAUTHORITY\" > " +
                              (dir / "display.tmp").string() + " && mv " + (dir / "display.tmp").string() + " " +
                              (dir / "display").string() + "; exec " + binary + " " + arguments + " --width " +
                              std::to_string(width) + " --height " + std::to_string(height) + " --screenshot " +
                              (dir / "shots").string();
    const std::string command = "XDG_DATA_HOME=" + (dir / "data").string() +
                                " ASAN_OPTIONS=detect_leaks=0 exec xvfb-run -a -s '-screen 0 " + size + "x24' sh -c '" +
                                Quoted(inner) + "' > " + (dir / "client.log").string() + " 2>&1";
    child_ = ::fork();
    if (child_ == 0) {
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~DrivenWindow() { Stop(); }
  DrivenWindow(const DrivenWindow&) = delete;
  DrivenWindow& operator=(const DrivenWindow&) = delete;

  fs::path dataFolder() const { return dir / "data" / "scramble"; }

  /// Waits (at most `seconds` of wall-clock time) for a new record that `wanted` accepts and
  /// returns it; records are read in the order they were taken. None if the time ran out or the
  /// client ended first.
  std::optional<nlohmann::json> WaitFor(const std::function<bool(const nlohmann::json&)>& wanted, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      const bool ended = !Running();
      for (nlohmann::json& record : NewRecords()) {
        if (wanted(record)) return std::move(record);
      }
      if (ended) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
  }

  /// Passes over the records taken so far: `WaitFor` reads only those taken from now on.
  void SkipRecordsSoFar() { NewRecords(); }

  /// A click of the primary button at the centre of `object`'s widget in `record`.
  bool Click(const nlohmann::json& record, const std::string& object) {
    const nlohmann::json* w = WidgetIn(record, object);
    if (!w) return false;
    const int x = static_cast<int>((*w)["x"].get<float>() + (*w)["width"].get<float>() / 2);
    const int y = static_cast<int>((*w)["y"].get<float>() + (*w)["height"].get<float>() / 2);
    return Xdotool("mousemove --window " + Window() + " " + std::to_string(x) + " " + std::to_string(y) +
                   " sleep 0.1 click 1");
  }
  /// A key press and release, by its X key name ("Escape", "Tab", "1").
  bool Key(const std::string& key) { return Xdotool("mousemove --window " + Window() + " 5 5 key " + key); }
  /// A key held down for `seconds`.
  bool Hold(const std::string& key, double seconds) {
    return Xdotool("mousemove --window " + Window() + " 5 5 keydown " + key + " sleep " + std::to_string(seconds) + " keyup " + key);
  }

  bool Running() {
    if (child_ <= 0) return false;
    int status = 0;
    if (::waitpid(child_, &status, WNOHANG) == child_) {
      status_ = status;
      child_ = -1;
      return false;
    }
    return true;
  }
  /// Waits (boundedly) for the client to end by itself; returns its exit status, -1 if it had
  /// to be stopped.
  int WaitForExit(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (Running() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (Running()) {
      Stop();
      return -1;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  /// Ends the client (its display goes with it).
  void Stop() {
    if (!Running()) return;
    std::ifstream pidFile(dir / "pid");
    int pid = 0;
    if (pidFile >> pid && pid > 0) ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(child_, &status, 0);
    status_ = status;
    child_ = -1;
  }
  std::string Log() const {
    std::ifstream in(dir / "client.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  const fs::path dir;

 private:
  static std::string Quoted(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out;
  }
  std::vector<nlohmann::json> NewRecords() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir / "shots", ec)) {
      if (e.path().extension() == ".json" && !read_.count(e.path().filename().string())) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<nlohmann::json> out;
    for (const fs::path& file : files) {
      std::ifstream in(file);
      nlohmann::json record = nlohmann::json::parse(in, nullptr, false);
      if (record.is_discarded()) break;  // still being written: read it next time
      read_.insert(file.filename().string());
      fs::path picture = file;
      record["png"] = picture.replace_extension(".png").string();  // the picture beside it
      out.push_back(std::move(record));
    }
    return out;
  }
  std::string Environment() {
    if (environment_.empty()) {
      std::ifstream in(dir / "display");
      std::string display, authority;
      if (in >> display) {
        in >> authority;
        environment_ = "DISPLAY=" + display + (authority.empty() ? "" : " XAUTHORITY=" + authority);
      }
    }
    return environment_;
  }
  std::string Window() {
    if (window_.empty() && !Environment().empty()) {
      const std::string command = Environment() + " xdotool search --name '^Scramble$' 2>/dev/null";
      if (FILE* p = ::popen(command.c_str(), "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, p)) window_ = std::to_string(std::strtoul(line, nullptr, 10));
        ::pclose(p);
      }
    }
    return window_;
  }
  bool Xdotool(const std::string& arguments) {
    if (Window().empty()) return false;
    return std::system((Environment() + " xdotool " + arguments + " > /dev/null 2>&1").c_str()) == 0;
  }

  pid_t child_ = -1;
  int status_ = 0;
  std::set<std::string> read_;
  std::string environment_;
  std::string window_;
};

}  // namespace driven
