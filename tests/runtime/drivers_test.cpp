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
  // Set right after the component is added, before the first frame. The vector must stay in place
  // while the world runs.
  std::vector<int>* rolls = nullptr;
  // The frame number is packed in with the draw: 42 in frame 7 is stored as 7042. A skipped or
  // repeated frame thus shows up even if the draws agree.
  void Update() override { rolls->push_back(Random::Range(0, 1000) + Time::frameCount() * 1000); }
};

std::vector<std::vector<int>> RunLockstep(std::uint64_t seed) {
  std::vector<std::unique_ptr<World>> worlds;
  // Sized up front because each Dice keeps a pointer to its element; growing the outer vector
  // later would move the elements.
  std::vector<std::vector<int>> rolls(3);
  LockstepDriver driver(0.02f);
  for (int i = 0; i < 3; ++i) {
    WorldSettings s;
    s.seed = seed + i;
    worlds.push_back(std::make_unique<World>(std::move(s)));
    // Object::Create puts the object into the current world, so each world needs its scope here.
    World::Scope scope(*worlds.back());
    Object::Create("dice").AddComponent<Dice>().rolls = &rolls[i];
    driver.Add(*worlds.back());
  }
  std::vector<double> hookTimes;
  driver.AddBeforeFrame([&](double t) { hookTimes.push_back(t); });
  driver.RunFor(1.0);
  EXPECT_EQ(driver.frames(), 50);
  // 1.0 s at 0.02 s a frame is 50 frames. The hook is given the time at which the coming frame
  // ends: the last value is 1.0, not 0.98.
  EXPECT_NEAR(hookTimes.back(), 1.0, 1e-6);
  for (auto& w : worlds) EXPECT_NEAR(w->time(), 1.0, 1e-5);
  return rolls;
}

TEST(LockstepDriver, StepsEveryWorldTogetherAndReproducesARunFromItsSeeds) {
  auto first = RunLockstep(9);
  auto second = RunLockstep(9);
  EXPECT_EQ(first, second);
  EXPECT_NE(first[0], first[1]);  // worlds with different seeds differ
  // Seeds 10, 11, 12 overlap with 9, 10, 11, so the runs are compared as a whole, world by world.
  EXPECT_NE(first, RunLockstep(10));
}

TEST(LockstepDriver, RunUntilStopsWhenTheConditionHoldsOrTimeRunsOut) {
  World w;
  LockstepDriver driver(0.1f);
  driver.Add(w);
  EXPECT_TRUE(driver.RunUntil([&] { return w.frameCount() >= 5; }, 10));
  EXPECT_EQ(w.frameCount(), 5);
  // The condition cannot hold, so the limit ends the run: 1.0 s at 0.1 s a frame adds 10 frames to
  // the first 5.
  EXPECT_FALSE(driver.RunUntil([] { return false; }, 1.0));
  EXPECT_EQ(w.frameCount(), 15);
}

/// Worlds join and leave between frames and the number of threads changes mid-run: each world
/// steps once in every frame it is part of, on whichever thread, and draws what it would draw on
/// one thread.
std::vector<std::vector<int>> RunChangingWorlds(int threadsAtStart) {
  constexpr int kWorlds = 9;
  std::vector<std::unique_ptr<World>> worlds;
  std::vector<std::vector<int>> rolls(kWorlds);
  LockstepDriver driver(0.02f);
  driver.SetThreads(threadsAtStart);
  for (int i = 0; i < kWorlds; ++i) {
    WorldSettings s;
    s.seed = 100 + static_cast<std::uint64_t>(i);
    worlds.push_back(std::make_unique<World>(std::move(s)));
    World::Scope scope(*worlds.back());
    Object::Create("dice").AddComponent<Dice>().rolls = &rolls[static_cast<std::size_t>(i)];
  }
  for (int i = 0; i < 5; ++i) driver.Add(*worlds[static_cast<std::size_t>(i)]);
  driver.AddBeforeFrame([&](double) {
    // Inside the hook this is the number of the frame about to run, counted from 1. A world added
    // at 10 steps in frame 10, and one removed at 12 has frame 11 as its last.
    const long f = driver.frames();
    if (f == 10) driver.Add(*worlds[5]);
    if (f == 12) driver.Remove(*worlds[1]);
    if (f == 20) {
      driver.Add(*worlds[6]);
      driver.Add(*worlds[7]);
      driver.Remove(*worlds[0]);
    }
    if (f == 30) driver.Add(*worlds[8]);
  });
  driver.RunFor(0.5);  // 25 frames
  // A run started with 4 threads goes to 2 and then 3, one started with 2 goes to 4 and then 3,
  // and the run with 1 thread stays as the reference.
  if (threadsAtStart > 1) driver.SetThreads(threadsAtStart == 4 ? 2 : 4);
  driver.RunFor(0.5);
  if (threadsAtStart > 1) driver.SetThreads(3);
  driver.RunFor(0.5);
  // First and last frame of each world; 75 is three runs of 25. World 5 joins in frame 10 and
  // stays, so it counts 75 - 10 + 1 = 66 frames.
  const std::vector<long> joined{1, 1, 1, 1, 1, 10, 20, 20, 30}, left{19, 11, 75, 75, 75, 75, 75, 75, 75};
  for (std::size_t i = 0; i < worlds.size(); ++i)
    EXPECT_EQ(worlds[i]->frameCount(), left[i] - joined[i] + 1) << "world " << i << " on " << threadsAtStart << " threads";
  return rolls;
}

TEST(LockstepDriver, ThreadsStepEveryWorldOnceAFrameAsWorldsComeAndGo) {
  const auto one = RunChangingWorlds(1);
  EXPECT_EQ(RunChangingWorlds(4), one);
  EXPECT_EQ(RunChangingWorlds(2), one);
}

TEST(RealTimeDriver, AdvancesWorldsByTheWallClock) {
  World w;
  RealTimeDriver driver(100);
  driver.Add(w);
  EXPECT_FALSE(driver.RunUntil([] { return false; }, 0.1));
  // A busy machine may deliver frames late, so the lower bounds are loose. The upper bound of 12
  // would catch a loop that does not wait between frames.
  EXPECT_GT(w.frameCount(), 1);
  EXPECT_GE(w.realtimeSinceStartup(), 0.05);  // frames are paced, not free-running
  EXPECT_LE(w.frameCount(), 12);
}

}  // namespace
}  // namespace scramble
