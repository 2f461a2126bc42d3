#pragma once
#include <CLI/CLI.hpp>

namespace scramble::apps {

/// `scramble bot --server HOST:PORT --count N [--matches M]`: bot players on a running room
/// server that keep looking for matches, as players do. Exits 0 once every bot has played its
/// matches (never without --matches), 2 for bad arguments.
void AddBotCommand(CLI::App& app);

}  // namespace scramble::apps
