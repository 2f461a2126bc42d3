#pragma once
/// `AudioClip`: a sound asset, by name and length.

#include <string>

namespace scramble {

struct AudioClip {
  std::string name;    ///< resource name, for the windowed client and for the sound history
  float length = 1;    ///< seconds at normal pitch

  friend bool operator==(const AudioClip&, const AudioClip&) = default;
};

}  // namespace scramble
