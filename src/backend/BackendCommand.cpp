/*
 * Registers the "backend" subcommand and runs the service behind it. Parsing fills the options,
 * then the callback calls RunBackend, which loads settings, opens the database, binds the port and
 * blocks in Serve until a stop signal. Each step must succeed before the next starts.
 */
#include "backend/BackendCommand.h"

#include "backend/BackendServer.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace scramble::backend {

namespace {

// Points at a local of RunBackend, so it is set only while that server exists; the signal handler
// ignores a null.
BackendServer* gServer = nullptr;

extern "C" void OnBackendStopSignal(int) {
  // Stopping the listener from the handler is what cpp-httplib offers: it only closes the
  // listening socket and sets a flag.
  if (gServer) gServer->Stop();
}

struct BackendOptions {
  int port = 8080;
  std::string host = "0.0.0.0";
  std::string db;
  std::string settingsPath;
};

// No path or no "backend" section means default settings. An unreadable file, bad JSON or a
// rejected section returns nullopt with the reason in `error`.
std::optional<BackendSettings> LoadSettings(const std::string& path, std::string& error) {
  if (path.empty()) return BackendSettings{};
  std::ifstream in(path);
  if (!in) {
    error = "cannot read \"" + path + "\"";
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  // The last argument turns exceptions off: bad JSON comes back as a discarded value, tested next.
  auto root = nlohmann::json::parse(text.str(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    error = path + ": the deployment settings are not a JSON object";
    return std::nullopt;
  }
  auto section = root.find("backend");
  if (section == root.end()) return BackendSettings{};
  auto s = ParseBackendSettings(section->dump(), error);
  if (!s) error = path + ": " + error;
  return s;
}

// Returns the exit code: 2 for bad settings, 1 when the database or the port cannot be opened, 0
// after a normal stop.
int RunBackend(const BackendOptions& options) {
  std::string error;
  auto settings = LoadSettings(options.settingsPath, error);
  if (!settings) {
    std::fprintf(stderr, "scramble backend: %s\n", error.c_str());
    return 2;
  }
  auto store = BackendStore::Open(options.db, error);
  if (!store) {
    std::fprintf(stderr, "scramble backend: %s\n", error.c_str());
    return 1;
  }
  // Read now because the store is moved into the core on the next line.
  const std::int64_t accounts = store->AccountCount();
  BackendServer server(std::make_unique<BackendCore>(std::move(store), *settings, nullptr));
  const int port = server.Bind(options.host, options.port, error);
  if (port < 0) {
    std::fprintf(stderr, "scramble backend: %s\n", error.c_str());
    return 1;
  }
  // Set before the handlers are installed, so a signal arriving at once finds the server.
  gServer = &server;
  std::signal(SIGINT, OnBackendStopSignal);
  std::signal(SIGTERM, OnBackendStopSignal);
  std::fprintf(stderr, "scramble backend: http://%s:%d/ (accounts GetUser.php, leaderboard leaderboard/core.php), "
               "database %s with %lld accounts\n",
               options.host.c_str(), port, options.db.c_str(), static_cast<long long>(accounts));
  std::fflush(stderr);
  server.Serve();
  gServer = nullptr;
  std::fprintf(stderr, "scramble backend: stopping\n");
  return 0;
}

}  // namespace

void AddBackendCommand(CLI::App& app) {
  // Shared with the callback, because parsing fills the options after this function has returned.
  auto options = std::make_shared<BackendOptions>();
  CLI::App* cmd = app.add_subcommand("backend", "Run the account and leaderboard service over HTTP");
  cmd->add_option("--port", options->port, "TCP port to listen on")->check(CLI::Range(1, 65535))->capture_default_str();
  cmd->add_option("--db", options->db, "SQLite database file (created if missing)")->required();
  cmd->add_option("--host", options->host, "Address to listen on")->capture_default_str();
  cmd->add_option("--settings", options->settingsPath, "Deployment settings file (JSON)")->check(CLI::ExistingFile);
  cmd->callback([options] {
    int code = RunBackend(*options);
    // CLI11 carries the exit code out of parsing in this exception.
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace scramble::backend
