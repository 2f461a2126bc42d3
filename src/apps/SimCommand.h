#pragma once
#include <CLI/CLI.hpp>

namespace scramble::apps {

/// `scramble sim`: exits 0 when the match ended and every peer agreed on it, 1 when two peers
/// disagree, 2 for bad arguments, 3 when the match stalled.
void AddSimCommand(CLI::App& app);

}  // namespace scramble::apps
