// The level-select lock: which of the 80 buttons are usable for a stored progress count.

#include "menus/LevelManagerLock.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <optional>

namespace scramble {
namespace {

/// The numbers of the usable levels, as a count from 1 when they are 1..n, else -1.
int OpenLevels(LevelManagerLock& lock) {
  int open = 0;
  for (int n = 1; n <= LevelManagerLock::kLevels; ++n) {
    if (!lock.Level(n)->interactable()) break;
    open = n;
  }
  for (int n = open + 1; n <= LevelManagerLock::kLevels; ++n) {
    if (lock.Level(n)->interactable()) return -1;
  }
  return open;
}

TEST(LevelManagerLock, TheStoredProgressOpensLevelsOneToN) {
  struct Case {
    std::optional<int> stored;
    int open;
  };
  for (const Case c : {Case{std::nullopt, 1}, Case{0, 1}, Case{1, 1}, Case{53, 53}, Case{80, 80},
                       Case{81, 1}, Case{-1, 1}}) {
    World world;
    World::Scope scope(world);
    if (c.stored) PlayerPrefs::SetInt("LevelPassed", *c.stored);
    Object& screen = Object::Create("LevelSelect");
    screen.SetActive(false);
    auto& lock = screen.AddComponent<LevelManagerLock>();
    for (int n = 1; n <= LevelManagerLock::kLevels; ++n) {
      lock.Level(n) = Object::Create("Level" + std::to_string(n), &screen).AddComponent<Button>();
    }
    // Levels left open from before are locked again.
    lock.Level(60)->SetInteractable(true);
    screen.SetActive(true);
    world.Step(0.02f);
    EXPECT_EQ(OpenLevels(lock), c.open) << (c.stored ? std::to_string(*c.stored) : "nothing stored");
    EXPECT_EQ(lock.levelPassed, c.stored.value_or(0));
  }
}

}  // namespace
}  // namespace scramble
