#pragma once
/// `HideObjectsByName`: every frame hides the first shown object named "Break", "Race",
/// "SkipButton" and "Handle" (one look-up per name), so whatever shows one sees it hidden again
/// within a frame.

#include "platform/engine.h"

#include <array>
#include <string_view>

namespace scramble {

class HideObjectsByName : public Component {
 public:
  static constexpr std::array<std::string_view, 4> kNames = {"Break", "Race", "SkipButton", "Handle"};

  void Update() override;
};

}  // namespace scramble
