// Drivers: lockstep runs are reproducible; real-time runs follow the wall clock.

#include "runtime/drivers/LockstepDriver.h"
#include "runtime/drivers/RealTimeDriver.h"

#include "platform/app.h"

#include <gtest/gtest.h>

#include <memory>

namespace scramble {
namespace {

/// Draws a random number every frame and remembers them all.
class Dice : public Component {
 public:
  std::vector<int>* rolls = nullptr;
  // Adding the frame number times 1000 ties each draw to its frame: frame 7 with a draw of 412
  // gives 7412. The same draws made in other frames would compare unequal.
  void Update() override { rolls->push_back(Random::Range(0, 1000) + Time::frameCount() * 1000); }
};

std::vector<std::vector<int>> RunLockstep(std::uint64_t seed) {
  std::vector<std::unique_ptr<World>> worlds;
  // Sized up front because each Dice keeps a pointer to its element; growing the vector later
  // could move them.
  std::vector<std::vector<int>> rolls(3);
  LockstepDriver driver(0.02f);
  for (int i = 0; i < 3; ++i) {
    WorldSettings s;
    // Seed 9 gives the three worlds 9, 10 and 11.
    s.seed = seed + i;
    worlds.push_back(std::make_unique<World>(std::move(s)));
    World::Scope scope(*worlds.back());
    Object::Create("dice").AddComponent<Dice>().rolls = &rolls[i];
    driver.Add(*worlds.back());
  }
  std::vector<double> hookTimes;
  // The hook receives the time the coming frame will reach, so the last of the 50 gets 1.0 and not
  // 0.98.
  driver.AddBeforeFrame([&](double t) { hookTimes.push_back(t); });
  driver.RunFor(1.0);
  EXPECT_EQ(driver.frames(), 50);
  EXPECT_NEAR(hookTimes.back(), 1.0, 1e-6);
  for (auto& w : worlds) EXPECT_NEAR(w->time(), 1.0, 1e-5);
  return rolls;
}

TEST(LockstepDriver, StepsEveryWorldTogetherAndReproducesARunFromItsSeeds) {
  auto first = RunLockstep(9);
  auto second = RunLockstep(9);
  EXPECT_EQ(first, second);
  EXPECT_NE(first[0], first[1]);  // worlds with different seeds differ
  EXPECT_NE(first, RunLockstep(10));
}

TEST(LockstepDriver, RunUntilStopsWhenTheConditionHoldsOrTimeRunsOut) {
  World w;
  LockstepDriver driver(0.1f);
  driver.Add(w);
  // Five frames of 0.1 s meet the condition long before the 10 s limit.
  EXPECT_TRUE(driver.RunUntil([&] { return w.frameCount() >= 5; }, 10));
  EXPECT_EQ(w.frameCount(), 5);
  // The limit counts from this call: 1.0 s adds ten frames to the five already run.
  EXPECT_FALSE(driver.RunUntil([] { return false; }, 1.0));
  EXPECT_EQ(w.frameCount(), 15);
}

TEST(RealTimeDriver, AdvancesWorldsByTheWallClock) {
  World w;
  // At 100 frames a second, 0.1 s has room for about ten frames. The lower bounds are loose so
  // that a slow machine still passes.
  RealTimeDriver driver(100);
  driver.Add(w);
  EXPECT_FALSE(driver.RunUntil([] { return false; }, 0.1));
  EXPECT_GT(w.frameCount(), 1);
  EXPECT_GE(w.realtimeSinceStartup(), 0.05);  // frames are paced, not free-running
  EXPECT_LE(w.frameCount(), 12);
}

}  // namespace
}  // namespace scramble
