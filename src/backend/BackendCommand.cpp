/*
 * Runs the account and leaderboard service as a subcommand of the program. AddBackendCommand
 * registers the options and a callback, and the callback hands the parsed values to RunBackend,
 * which stays in the foreground until a stop signal arrives. Start-up goes from settings to store,
 * service port, admin port and finally serving, and the first failure ends the run. Exit code 2
 * stands for bad options, settings or certificate files, and 1 for a store, port or server that
 * would not start.
 */
#include "backend/BackendCommand.h"

#include "backend/BackendServer.h"
#include "ops/AdminServer.h"
#include "platform_data/DeploymentFile.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <pthread.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace scramble::backend {

namespace {

struct BackendOptions {
  int port = 8080;
  std::string host = "0.0.0.0";
  std::string db;
  std::string postgres;
  std::string settingsPath;
  std::string tlsCert, tlsKey;
  std::string adminHost = "127.0.0.1";
  // Below zero means not given, and the admin port becomes the bound service port + 1. The range
  // check on the option admits 0 to 65535, so -1 comes only from this default.
  int adminPort = -1;
};

bool ReadFile(const std::string& path, std::string& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read \"" + path + "\"";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

// Without a path or a "backend" section the defaults apply. An empty result always means failure,
// with the reason in `error`.
std::optional<BackendSettings> LoadSettings(const std::string& path, std::string& error) {
  if (path.empty()) return BackendSettings{};
  nlohmann::json root;
  if (!LoadSettingsJson(path, root, error)) return std::nullopt;
  // A null section has two meanings that only `error` tells apart: still empty, the section is
  // absent; filled, the file is wrong. The caller must therefore pass `error` in empty.
  const nlohmann::json* section = SettingsSection(root, "backend", error);
  if (!section) {
    if (error.empty()) return BackendSettings{};
    error = path + ": " + error;
    return std::nullopt;
  }
  auto s = ParseBackendSettings(section->dump(), error);
  if (!s) error = path + ": " + error;
  return s;
}

/// Room for every connection the settings allow, if the hard limit gives it.
void RaiseOpenFileLimit(std::size_t connections) {
  rlimit l{};
  if (getrlimit(RLIMIT_NOFILE, &l) != 0) return;
  // The 256 come on top of the client connections. For example, 1000 connections ask for 1256
  // descriptors, but a hard limit of 1024 gives 1024.
  const rlim_t want = std::min<rlim_t>(l.rlim_max, static_cast<rlim_t>(connections) + 256);
  if (l.rlim_cur < want) {
    l.rlim_cur = want;
    setrlimit(RLIMIT_NOFILE, &l);
  }
}

int Fail(int code, const std::string& error) {
  std::fprintf(stderr, "scramble backend: %s\n", error.c_str());
  return code;
}

int RunBackend(const BackendOptions& options) {
  // SIGTERM and SIGINT are taken by sigwait below, on this thread alone: every thread started
  // from here on inherits the mask. A peer that hangs up never kills the process.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  std::string error;
  auto settings = LoadSettings(options.settingsPath, error);
  if (!settings) return Fail(2, error);
  // Equal emptiness means that neither or both were given, and both cases are refused. The TLS
  // check below uses the opposite test, since its two files must come together or not at all.
  if (options.db.empty() == options.postgres.empty()) return Fail(2, "give one of --db FILE or --postgres URL");
  if (options.tlsCert.empty() != options.tlsKey.empty()) return Fail(2, "--tls-cert and --tls-key go together");
  std::string cert, key;
  if (!options.tlsCert.empty() && (!ReadFile(options.tlsCert, cert, error) || !ReadFile(options.tlsKey, key, error))) {
    return Fail(2, error);
  }
  RaiseOpenFileLimit(settings->maxConnections);

  auto store = options.postgres.empty() ? BackendStore::Open(options.db, error)
                                        : BackendStore::OpenPostgres(options.postgres, error);
  if (!store) return Fail(1, error);
  // These three are read now for the "started" log entry, because the store is moved into the core
  // below.
  const std::string where = store->Describe();
  const int schema = store->SchemaVersion();
  const std::int64_t accounts = store->AccountCount();

  ops::MetricRegistry metrics;
  ops::AddProcessMetrics(metrics);
  ops::JsonLog log(stderr);
  BackendServer server(std::make_unique<BackendCore>(std::move(store), *settings, nullptr), {}, &metrics, &log);
  const int port = server.Bind(options.host, options.port, error);
  if (port < 0) return Fail(1, error);
  if (!cert.empty()) server.UseTls(std::move(cert), std::move(key));
  // The callback holds a reference to `server`. `admin` is declared after it and so is destroyed
  // first, on the early returns too.
  ops::AdminServer admin(metrics, [&server] {
    std::string why;
    const bool ready = server.Ready(why);
    return ops::Readiness{ready, why};
  });
  const int adminWanted = options.adminPort < 0 ? port + 1 : options.adminPort;
  const int adminPort = admin.Start(options.adminHost, adminWanted, error);
  if (adminPort < 0) return Fail(1, "admin port: " + error);
  // Serving starts last, so a failed admin port ends the run before this call.
  if (!server.Start(error)) return Fail(1, error);

  log.Write("info", "started",
            {{"url", std::string(options.tlsCert.empty() ? "http" : "https") + "://" + options.host + ":" +
                         std::to_string(port) + "/"},
             {"port", port},
             {"admin", options.adminHost + ":" + std::to_string(adminPort)},
             {"store", where},
             {"schema", schema},
             {"accounts", accounts}});

  int signal = 0;
  // A stop signal sent during start-up stays pending while blocked and is taken here at once.
  sigwait(&stopSignals, &signal);
  log.Write("info", "stopping", {{"signal", signal == SIGTERM ? "SIGTERM" : "SIGINT"}});
  // The admin listener is stopped only after the drain, so it is still up while requests finish.
  server.Drain(settings->requestSeconds);
  admin.Stop();
  log.Write("info", "stopped", {{"dropped", log.dropped()}});
  return 0;
}

}  // namespace

void AddBackendCommand(CLI::App& app) {
  // Shared with the callback, which runs during parsing, after this function has returned. The
  // option bindings refer to the same object.
  auto options = std::make_shared<BackendOptions>();
  CLI::App* cmd = app.add_subcommand("backend", "Run the account and leaderboard service over HTTP");
  cmd->add_option("--port", options->port, "TCP port to listen on")->check(CLI::Range(1, 65535))->capture_default_str();
  cmd->add_option("--db", options->db, "SQLite database file (created if missing)");
  cmd->add_option("--postgres", options->postgres,
                  "PostgreSQL connection URL (postgresql://...), for several instances on one database");
  cmd->add_option("--host", options->host, "Address to listen on")->capture_default_str();
  cmd->add_option("--settings", options->settingsPath, "Deployment settings file (JSON)")->check(CLI::ExistingFile);
  cmd->add_option("--tls-cert", options->tlsCert, "Serve HTTPS with this certificate chain (PEM)")
      ->check(CLI::ExistingFile);
  cmd->add_option("--tls-key", options->tlsKey, "The certificate's private key (PEM)")->check(CLI::ExistingFile);
  cmd->add_option("--admin-host", options->adminHost, "Address of /healthz, /readyz and /metrics")
      ->capture_default_str();
  cmd->add_option("--admin-port", options->adminPort,
                  "Port of /healthz, /readyz and /metrics (default: the service port + 1; 0: a free port)")
      ->check(CLI::Range(0, 65535));
  cmd->callback([options] {
    int code = RunBackend(*options);
    // The exception carries the exit code out through the parser to whoever called it.
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace scramble::backend
