#pragma once
#include <CLI/CLI.hpp>

namespace scramble::apps {

/// `scramble balance`: plays a match per seed on several threads and reports per map what the
/// rounds came to (table, JSON, an HTML page of histograms). Exits 0 when every match passed
/// the referee, 1 when some did not (the report is written all the same), 2 for bad arguments.
void AddBalanceCommand(CLI::App& app);

}  // namespace scramble::apps
