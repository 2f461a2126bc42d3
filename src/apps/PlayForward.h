#pragma once
/// `scramble play ...` and `scramble watch ...`: run `scramble-play play ...` and `scramble-play
/// watch ...`, the windowed game, from beside this program.
/// The windowed client is an executable of its own so that this one, which runs `sim`, `bot`,
/// `server`, `backend` and `balance`, links no window, GL or audio library.

namespace CLI {
class App;
}

namespace scramble::apps {

void AddPlayForwardCommand(CLI::App& app);

}  // namespace scramble::apps
