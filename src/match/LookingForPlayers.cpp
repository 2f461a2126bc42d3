#include "match/LookingForPlayers.h"

#include "platform/ui.h"

#include <array>
#include <string_view>

namespace scramble {

namespace {
constexpr std::array<std::string_view, 4> kFrames = {
    "Looking for players.", "Looking for players..", "Looking for players...",
    "Looking for players"};
}  // namespace

void LookingForPlayers::Awake() { txt = GetComponent<Text>(); }

void LookingForPlayers::OnEnable() { StartCoroutine(Animate()); }

Routine LookingForPlayers::Animate() {
  // Hiding the object ends this routine, so a new showing always begins at the first frame.
  for (std::size_t frame = 0;; frame = (frame + 1) % kFrames.size()) {
    if (txt) txt->text = std::string(kFrames[frame]);
    co_await Seconds(kStepSeconds);
  }
}

}  // namespace scramble
