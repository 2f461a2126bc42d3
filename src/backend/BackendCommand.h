#pragma once
/// `scramble backend --port N --db FILE [--host H] [--settings FILE]`: the account and
/// leaderboard service over HTTP, its data in the SQLite file. The settings file is the
/// deployment settings file; the service takes its limits from the "backend" section.

namespace CLI {
class App;
}

namespace scramble::backend {
void AddBackendCommand(CLI::App& app);
}
