#pragma once
/// `scramble server --port N [--region R] [--settings FILE]`: runs one region's room server on
/// ENet (UDP) until interrupted (SIGINT or SIGTERM).
///
/// The settings file is the deployment settings file (DeploymentSettings.h); the server takes its
/// limits from "roomService.server". Refusals, joins and leaves are logged to standard error, and
/// a line of traffic figures every `--stats-every` seconds.

namespace CLI {
class App;
}

namespace scramble::net {

void AddServerCommand(CLI::App& app);

}  // namespace scramble::net
