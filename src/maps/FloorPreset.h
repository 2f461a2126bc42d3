#pragma once
/// Applying a floor preset over several frames, for the preset-driven floors.
///
/// Piece 0 is set in the first frame, then `perFrame` pieces in each following frame (after
/// every piece whose index is a multiple of `perFrame` the routine waits one frame), so a large
/// floor never stalls one frame. Pieces destroyed meanwhile are skipped.

#include "platform/app.h"
#include "platform/engine.h"

#include <string>
#include <vector>

namespace scramble {

/// Checks a preset number and its flags against the floor. An unknown preset applies nothing;
/// a preset with fewer flags than pieces applies the flags it has. Both are logged.
/// Returns the number of pieces to set.
inline std::size_t PresetCoverage(std::string_view floor, int preset, std::size_t presets,
                                  std::size_t flags, std::size_t pieces) {
  if (preset < 0 || static_cast<std::size_t>(preset) >= presets) {
    Debug::LogError(std::string(floor) + ": preset " + std::to_string(preset) + " is not one of the " +
                    std::to_string(presets) + " presets of this map: ignored");
    return 0;
  }
  if (flags < pieces) {
    Debug::LogError(std::string(floor) + ": preset " + std::to_string(preset) + " has " +
                    std::to_string(flags) + " flags for " + std::to_string(pieces) +
                    " pieces: the pieces without a flag stay as they are");
    return flags;
  }
  return pieces;
}

template <class Piece>
Routine ApplyFloorPreset(std::vector<Ref<Piece>> pieces, std::vector<bool> flags, std::size_t count,
                         int perFrame) {
  for (std::size_t x = 0; x < count; ++x) {
    if (Piece* piece = pieces[x].get()) piece->SetWalkable(flags[x]);
    if (x % static_cast<std::size_t>(perFrame) == 0) co_await NextFrame();
  }
}

}  // namespace scramble
