/*
 * Start turns the stored progress into the highest open level, then goes through the buttons by
 * number and sets each one usable or locked. The buttons are separate fields, so a table of member
 * pointers gives Level its access by number.
 */
#include "menus/LevelManagerLock.h"

#include "platform/app.h"
#include "platform/prefs.h"
#include "platform/ui.h"

#include <array>
#include <cassert>

namespace scramble {

namespace {
// Position decides the level: entry 0 must be the button of level 1, entry 79 that of level 80.
// Too many entries fail to compile, but too few leave null member pointers at the end, so a larger
// kLevels needs new fields and new entries here together.
constexpr std::array<Ref<Button> LevelManagerLock::*, LevelManagerLock::kLevels> kButtons = {
    &LevelManagerLock::L1, &LevelManagerLock::L2, &LevelManagerLock::L3, &LevelManagerLock::L4, &LevelManagerLock::L5,
    &LevelManagerLock::L6, &LevelManagerLock::L7, &LevelManagerLock::L8, &LevelManagerLock::L9, &LevelManagerLock::L10,
    &LevelManagerLock::L11, &LevelManagerLock::L12, &LevelManagerLock::L13, &LevelManagerLock::L14, &LevelManagerLock::L15,
    &LevelManagerLock::L16, &LevelManagerLock::L17, &LevelManagerLock::L18, &LevelManagerLock::L19, &LevelManagerLock::L20,
    &LevelManagerLock::L21, &LevelManagerLock::L22, &LevelManagerLock::L23, &LevelManagerLock::L24, &LevelManagerLock::L25,
    &LevelManagerLock::L26, &LevelManagerLock::L27, &LevelManagerLock::L28, &LevelManagerLock::L29, &LevelManagerLock::L30,
    &LevelManagerLock::L31, &LevelManagerLock::L32, &LevelManagerLock::L33, &LevelManagerLock::L34, &LevelManagerLock::L35,
    &LevelManagerLock::L36, &LevelManagerLock::L37, &LevelManagerLock::L38, &LevelManagerLock::L39, &LevelManagerLock::L40,
    &LevelManagerLock::L41, &LevelManagerLock::L42, &LevelManagerLock::L43, &LevelManagerLock::L44, &LevelManagerLock::L45,
    &LevelManagerLock::L46, &LevelManagerLock::L47, &LevelManagerLock::L48, &LevelManagerLock::L49, &LevelManagerLock::L50,
    &LevelManagerLock::L51, &LevelManagerLock::L52, &LevelManagerLock::L53, &LevelManagerLock::L54, &LevelManagerLock::L55,
    &LevelManagerLock::L56, &LevelManagerLock::L57, &LevelManagerLock::L58, &LevelManagerLock::L59, &LevelManagerLock::L60,
    &LevelManagerLock::L61, &LevelManagerLock::L62, &LevelManagerLock::L63, &LevelManagerLock::L64, &LevelManagerLock::L65,
    &LevelManagerLock::L66, &LevelManagerLock::L67, &LevelManagerLock::L68, &LevelManagerLock::L69, &LevelManagerLock::L70,
    &LevelManagerLock::L71, &LevelManagerLock::L72, &LevelManagerLock::L73, &LevelManagerLock::L74, &LevelManagerLock::L75,
    &LevelManagerLock::L76, &LevelManagerLock::L77, &LevelManagerLock::L78, &LevelManagerLock::L79, &LevelManagerLock::L80};
}  // namespace

Ref<Button>& LevelManagerLock::Level(int n) {
  // The assert vanishes in builds that define NDEBUG, so callers must keep n in range themselves;
  // 0 would wrap to a huge index.
  assert(n >= 1 && n <= kLevels && "levels are numbered 1 to 80");
  return this->*kButtons[static_cast<std::size_t>(n - 1)];
}

void LevelManagerLock::Start() {
  levelPassed = PlayerPrefs::GetInt(kProgressKey, 0);
  // A stored 12 opens levels 1 to 12. A stored 0 or 81 falls back to level 1 and is not clamped to
  // the nearest end, while levelPassed keeps the raw number.
  const int open = levelPassed >= 1 && levelPassed <= kLevels ? levelPassed : 1;
  for (int n = 1; n <= kLevels; ++n) {
    // An unassigned button is logged and skipped, so the levels after it still get their state.
    if (Button* button = Level(n).get()) {
      button->SetInteractable(n <= open);
    } else {
      Debug::LogWarning("LevelManagerLock: the button of level " + std::to_string(n) + " is missing.");
    }
  }
}

}  // namespace scramble
