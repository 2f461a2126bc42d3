// Timed routines: when each kind of wait resumes, nesting, and how routines end.

#include "EngineFixture.h"

#include <gmock/gmock.h>

#include <memory>

namespace scramble::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// A component that runs whatever routine a test hands it.
class Host : public Component {
 public:
  // Empty unless a test sets it. FixedUpdate checks it first because calling an empty
  // std::function throws.
  std::function<void(Host&)> onFixedUpdate;
  void FixedUpdate() override {
    if (onFixedUpdate) onFixedUpdate(*this);
  }
};

class Routines : public EngineTest {
 protected:
  // Members are initialised after the base class, so the fixture is already set up when this
  // object is created.
  Host& host = Object::Create("host").AddComponent<Host>();
  // Tags each entry with the current frame number, so one expected list checks both the order and
  // the frame in which things happened.
  void Note(const std::string& what) { journal.push_back(what + "@" + std::to_string(Time::frameCount())); }
};

TEST_F(Routines, StartRunsTheBodyAtOnceUpToItsFirstWait) {
  // A coroutine lambda reads its captures through the lambda object, not from a copy in its frame.
  // The named local must therefore outlive the routine; calling a temporary lambda would leave the
  // captures dangling after the first wait.
  auto body = [this]() -> Routine {
    Note("begin");
    co_await NextFrame();
    Note("after next frame");
    co_await NextFrame();
    Note("end");
  };
  Coroutine c = host.StartCoroutine(body());
  EXPECT_THAT(Take(), ElementsAre("begin@0"));
  EXPECT_TRUE(c.IsRunning());
  Run(2);
  EXPECT_THAT(Take(), ElementsAre("after next frame@1", "end@2"));
  EXPECT_FALSE(c.IsRunning());
}

TEST_F(Routines, ANextFrameWaitBegunInsideTheRoutinePhaseResumesInTheFollowingFrame) {
  auto body = [this]() -> Routine {
    for (int i = 0; i < 3; ++i) {
      co_await NextFrame();
      Note("tick");
    }
  };
  // Starting in frame 1 puts the first tick in frame 2. The second and third waits begin while
  // routines are being resumed; if such a wait were served in the same pass, the ticks would all
  // carry @2.
  Run(1);
  host.StartCoroutine(body());
  Run(3);
  EXPECT_THAT(Take(), ElementsAre("tick@2", "tick@3", "tick@4"));
}

TEST_F(Routines, SecondsCountsGameTimeAndRealSecondsIgnoresTheTimeScale) {
  auto game = [this]() -> Routine {
    co_await Seconds(0.1);
    Note("game");
  };
  auto real = [this]() -> Routine {
    co_await RealSeconds(0.1);
    Note("real");
  };
  // At half speed a 0.02 s frame adds 0.01 s of game time, so 0.1 s takes 5 frames of real time
  // but 10 of game time.
  world.SetTimeScale(0.5f);
  host.StartCoroutine(game());
  host.StartCoroutine(real());
  Run(10);  // 0.2 s of real time, 0.1 s of game time
  EXPECT_THAT(Take(), ElementsAre("real@5", "game@10"));
}

TEST_F(Routines, UntilResumesInTheFirstLaterFrameWhereItsConditionHolds) {
  // True from the start on purpose: if the condition were tested when the wait begins, "ready"
  // would be noted in frame 0.
  bool ready = true;
  auto body = [&]() -> Routine {
    co_await Until([&] { return ready; });
    Note("ready");
  };
  host.StartCoroutine(body());
  EXPECT_THAT(Take(), IsEmpty());  // never in the frame the wait began
  ready = false;
  Run(3);
  EXPECT_THAT(Take(), IsEmpty());
  ready = true;
  Run(1);
  EXPECT_THAT(Take(), ElementsAre("ready@4"));
}

TEST_F(Routines, NextPhysicsStepResumesAfterTheNextFixedStepAndBeforeUpdate) {
  auto body = [this]() -> Routine {
    co_await NextPhysicsStep();
    Note("physics");
  };
  host.onFixedUpdate = [this](Host&) { Note("fixed"); };
  Run(1);
  // Discards what the first frame noted, so the later lists hold just what happens after the
  // routine starts.
  Take();
  host.StartCoroutine(body());
  world.Step(0.01f);  // no fixed step is due
  EXPECT_THAT(Take(), IsEmpty());
  // The two half steps add up to one fixed step of 0.02 s, which falls due in frame 3. The routine
  // resumes after that step's FixedUpdate.
  world.Step(0.01f);
  EXPECT_THAT(Take(), ElementsAre("fixed@3", "physics@3"));
}

TEST_F(Routines, AwaitingARoutineRunsItToItsEndFirst) {
  auto inner = [this]() -> Routine {
    Note("inner begin");
    co_await NextFrame();
    Note("inner end");
  };
  auto outer = [&]() -> Routine {
    Note("outer begin");
    // Awaiting a Routine directly runs it as part of the caller: it begins in the same frame, and
    // the caller goes on in the frame where it ends.
    co_await inner();
    Note("outer after inner");
    Coroutine sibling = host.StartCoroutine(inner());
    // Here the wait is on the handle of a separately started routine. It began at once in frame 1,
    // so it ends in frame 2, and the waiter resumes in that same frame.
    co_await sibling;
    Note("outer end");
  };
  host.StartCoroutine(outer());
  Run(3);
  EXPECT_THAT(Take(), ElementsAre("outer begin@0", "inner begin@0", "inner end@1", "outer after inner@1",
                                  "inner begin@1", "inner end@2", "outer end@2"));
}

TEST_F(Routines, AnInnerRoutineThatNeverWaitsDoesNotSuspendItsCaller) {
  auto inner = [this]() -> Routine {
    Note("inner");
    co_return;
  };
  auto outer = [&]() -> Routine {
    // The inner routine has already finished when control returns, so the caller goes straight on;
    // both notes carry frame 0.
    co_await inner();
    Note("outer");
  };
  host.StartCoroutine(outer());
  EXPECT_THAT(Take(), ElementsAre("inner@0", "outer@0"));
}

TEST_F(Routines, StoppingARoutineDestroysItsFrameAndTheRoutinesItAwaits) {
  // The use count of this pointer tells how many coroutine frames are alive, since each running
  // body holds one extra copy in a local.
  auto alive = std::make_shared<int>(0);
  auto inner = [this, alive]() -> Routine {
    auto keep = alive;
    co_await Seconds(10);
    Note("inner never");
  };
  auto outer = [&, alive]() -> Routine {
    auto keep = alive;
    co_await inner();
    Note("outer never");
  };
  const long base = alive.use_count();  // the lambdas' own captures
  Coroutine c = host.StartCoroutine(outer());
  // One copy per frame: the inner routine has already started too, because starting the outer one
  // runs it up to the inner wait.
  EXPECT_EQ(alive.use_count(), base + 2);
  host.StopCoroutine(c);
  EXPECT_FALSE(c.IsRunning());
  EXPECT_EQ(alive.use_count(), base);  // both frames, with their locals, are gone
  Run(3);
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(Routines, ARoutineEndsWithItsComponent) {
  auto alive = std::make_shared<int>(0);
  auto body = [this, alive]() -> Routine {
    auto keep = alive;
    // The loop has no exit, so the routine can end here just through the removal of its component.
    for (;;) {
      co_await NextFrame();
      Note("tick");
    }
  };
  Object& o = Object::Create("o");
  auto& h = o.AddComponent<Host>();
  const long base = alive.use_count();
  h.StartCoroutine(body());
  Run(1);
  // Destroys the component alone; its object stays. The single tick of frame 1 shows that the
  // routine was not resumed afterwards.
  Destroy(&h);
  Run(2);
  EXPECT_THAT(Take(), ElementsAre("tick@1"));
  EXPECT_EQ(alive.use_count(), base);
}

TEST_F(Routines, ARoutineMayStopItselfOrDestroyItsObject) {
  auto body = [&]() -> Routine {
    co_await NextFrame();
    Note("once");
    // The routine is stopped from inside its own body. Its code still runs on to the next wait, so
    // the frame has to stay valid until then; after that it is not resumed.
    host.StopAllCoroutines();
    co_await NextFrame();
    Note("never");
  };
  host.StartCoroutine(body());
  Run(3);
  EXPECT_THAT(Take(), ElementsAre("once@1"));

  Object& o = Object::Create("o");
  auto& h = o.AddComponent<Host>();
  Ref<Object> ref(o);
  auto selfDestroy = [&]() -> Routine {
    co_await NextFrame();
    Destroy(&h.object());
    // Noted after the Destroy call to show that the body keeps running until its next wait. Three
    // frames have already passed, so this is frame 4.
    Note("destroyed");
    co_await NextFrame();
    Note("never");
  };
  h.StartCoroutine(selfDestroy());
  Run(3);
  EXPECT_THAT(Take(), ElementsAre("destroyed@4"));
  EXPECT_FALSE(ref);
}

TEST_F(Routines, AnExceptionInARoutineIsLoggedAndEndsOnlyThatRoutine) {
  auto failing = []() -> Routine {
    // Waiting first makes the exception leave the routine while the world is stepping, not inside
    // StartCoroutine.
    co_await NextFrame();
    throw std::runtime_error("boom");
  };
  auto steady = [this]() -> Routine {
    for (int i = 0; i < 2; ++i) {
      co_await NextFrame();
      Note("steady");
    }
  };
  host.StartCoroutine(failing());
  host.StartCoroutine(steady());
  Run(2);
  // The steady routine waits for the same frames as the failing one, so its two notes show that
  // the exception neither cut the frame short nor ended its neighbour.
  EXPECT_THAT(Take(), ElementsAre("steady@1", "steady@2"));
  EXPECT_TRUE(world.log().Contains(LogLevel::Error, "boom"));
}

TEST_F(Routines, StartingARoutineOnAnInactiveObjectIsRefusedWithAnError) {
  auto body = [this]() -> Routine {
    // An accepted routine runs to its first wait at once, so an empty journal proves that the body
    // was refused before it began.
    Note("ran");
    co_return;
  };
  host.object().SetActive(false);
  Coroutine c = host.StartCoroutine(body());
  // Refusal still gives back a handle that can be queried; it just reports that nothing is
  // running.
  EXPECT_FALSE(c.IsRunning());
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_TRUE(world.log().Contains(LogLevel::Error, "StartCoroutine"));
}

}  // namespace
}  // namespace scramble::testing
