// The order in which the engine calls component hooks within and across frames.

#include "EngineFixture.h"

#include <gmock/gmock.h>

namespace scramble::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// Records the scheduled-call and routine phases too.
class PhaseRecorder : public Recorder {
 public:
  using Recorder::Recorder;
  // Calls the base first so that "Awake" is still journalled, then queues one scheduled call and
  // one routine, which lets a single frame show where both phases fall.
  void Awake() override {
    Recorder::Awake();
    Invoke("Tick", 0);
    StartCoroutine(Loop());
  }
  void Tick() { Note("Tick"); }
  // Waits before it writes, so starting the routine in Awake leaves no entry; the first "Routine"
  // comes when the first frame resumes it.
  Routine Loop() {
    for (;;) {
      co_await NextFrame();
      Note("Routine");
    }
  }
  const MethodTable* Methods() const override {
    // Built once and shared by every instance. The name here must match the one given to Invoke.
    static const MethodTable table = MethodTable::Of<PhaseRecorder>().Invokable("Tick", &PhaseRecorder::Tick);
    return &table;
  }
};

using FrameOrder = EngineTest;

TEST_F(FrameOrder, OneFrameRunsStartFixedUpdateUpdateCallsRoutinesLateUpdateAndGuiInThatOrder) {
  Object& o = Object::Create("a");
  o.AddComponent<PhaseRecorder>(journal, "a");
  // Both hooks run inside AddComponent because the object is active; no Step is needed.
  EXPECT_THAT(Take(), ElementsAre("a.Awake", "a.OnEnable"));

  world.Step(0.02f);
  EXPECT_THAT(Take(), ElementsAre("a.Start", "a.FixedUpdate", "a.Update", "a.Tick", "a.Routine",
                                  "a.LateUpdate", "a.OnGUI"));
  world.Step(0.02f);
  // Start and the scheduled Tick happen once, so they are gone from the second frame, while the
  // routine loops and writes again.
  EXPECT_THAT(Take(), ElementsAre("a.FixedUpdate", "a.Update", "a.Routine", "a.LateUpdate", "a.OnGUI"));
}

// Classes that have some of the frame hooks, directly or through a base class.
Journal* hookJournal = nullptr;
// Recorder overrides all the frame hooks, so it cannot show what happens to a class that has only
// some. These classes do, and write through the global hookJournal.
class Walks : public Component {
 public:
  void Update() override { hookJournal->push_back(object().name() + ".Update"); }
};
class WalksToo : public Walks {};  // has Update through its base
class Draws : public Component {
 public:
  void FixedUpdate() override { hookJournal->push_back(object().name() + ".FixedUpdate"); }
  void OnGUI() override { hookJournal->push_back(object().name() + ".OnGUI"); }
};
class DrawsLate : public Draws {
 public:
  void LateUpdate() override { hookJournal->push_back(object().name() + ".LateUpdate"); }
  // Calls the base version first, so one OnGUI call on this class leaves two entries, in a fixed
  // order.
  void OnGUI() override {
    Draws::OnGUI();
    hookJournal->push_back(object().name() + ".OnGUI again");
  }
};
// Has no hooks at all: it leaves no entry, and must not disturb the order of the sibling
// components on its object.
class Still : public Component {};

TEST_F(FrameOrder, EachFrameHookReachesTheComponentsWhoseClassHasItInCreationOrder) {
  hookJournal = &journal;
  Object::Create("still").AddComponent<Still>();
  Object::Create("walks").AddComponent<Walks>();
  Object::Create("draws").AddComponent<Draws>();
  Object& mixed = Object::Create("mixed");
  mixed.AddComponent<WalksToo>();
  mixed.AddComponent<Still>();
  mixed.AddComponent<DrawsLate>();
  // The second frame must repeat the first exactly, as none of the components has a Start to
  // journal.
  for (int frame = 0; frame < 2; ++frame) {
    world.Step(0.02f);
    EXPECT_THAT(Take(), ElementsAre("draws.FixedUpdate", "mixed.FixedUpdate", "walks.Update", "mixed.Update",
                                    "mixed.LateUpdate", "draws.OnGUI", "mixed.OnGUI", "mixed.OnGUI again"));
  }
  // The journal belongs to this test's fixture, so the global pointer must not keep pointing at it
  // after the test.
  hookJournal = nullptr;
}

// The passes walk lists of the components that have each hook: a component that leaves in the
// middle of a pass is skipped, one that comes back joins at the end from the next pass on, and
// the order holds after the lists are rebuilt between frames.
TEST_F(FrameOrder, ComponentsLeavingAndComingBackDuringAPassKeepEveryHookInOrder) {
  hookJournal = &journal;
  Object& walks = Object::Create("walks");
  walks.AddComponent<Walks>();
  auto& a = Object::Create("a").AddComponent<Recorder>(journal, "a");
  auto& b = Object::Create("b").AddComponent<Recorder>(journal, "b");
  Object& draws = Object::Create("draws");
  draws.AddComponent<DrawsLate>();
  Object::Create("c").AddComponent<Recorder>(journal, "c");
  world.Step(0.02f);
  Take();

  // Runs inside a's Update, after walks has had its turn and before b and c have had theirs.
  a.onUpdate = [&] {
    b.SetEnabled(false);  // gone for the rest of this pass
    b.SetEnabled(true);   // back at the end: from the next pass on
    walks.SetActive(false);
  };
  world.Step(0.02f);
  // b loses its Update in this frame because its turn was still to come, but it gets LateUpdate
  // and OnGUI, now last, since those passes begin after it came back. FixedUpdate had already run
  // in the old order.
  EXPECT_THAT(Take(), ElementsAre("a.FixedUpdate", "b.FixedUpdate", "draws.FixedUpdate", "c.FixedUpdate",
                                  "walks.Update", "a.Update", "b.OnDisable", "b.OnEnable", "c.Update",
                                  "a.LateUpdate", "draws.LateUpdate", "c.LateUpdate", "b.LateUpdate", "a.OnGUI",
                                  "draws.OnGUI", "draws.OnGUI again", "c.OnGUI", "b.OnGUI"));
  // walks comes back while the Update pass is under way, so it gets no Update in this frame.
  a.onUpdate = [&] { walks.SetActive(true); };
  world.Step(0.02f);
  EXPECT_THAT(Take(), ElementsAre("a.FixedUpdate", "draws.FixedUpdate", "c.FixedUpdate", "b.FixedUpdate",
                                  "a.Update", "c.Update", "b.Update", "a.LateUpdate", "draws.LateUpdate",
                                  "c.LateUpdate", "b.LateUpdate", "a.OnGUI", "draws.OnGUI",
                                  "draws.OnGUI again", "c.OnGUI", "b.OnGUI"));
  a.onUpdate = nullptr;
  world.Step(0.02f);
  // walks now runs after b, although it was created first: order follows the moment of joining,
  // and walks came back one frame later than b.
  EXPECT_THAT(Take(), ElementsAre("a.FixedUpdate", "draws.FixedUpdate", "c.FixedUpdate", "b.FixedUpdate",
                                  "a.Update", "c.Update", "b.Update", "walks.Update", "a.LateUpdate",
                                  "draws.LateUpdate", "c.LateUpdate", "b.LateUpdate", "a.OnGUI", "draws.OnGUI",
                                  "draws.OnGUI again", "c.OnGUI", "b.OnGUI"));
  hookJournal = nullptr;
}

TEST_F(FrameOrder, FixedStepsRunAsOftenAsTheGameClockAllows) {
  Object& o = Object::Create("a");
  auto& r = o.AddComponent<Recorder>(journal, "a");
  int fixed = 0;
  r.onFixedUpdate = [&] { ++fixed; };
  world.Step(0.01f);
  EXPECT_EQ(fixed, 0);
  world.Step(0.01f);
  EXPECT_EQ(fixed, 1);
  // Time left over from earlier frames is carried on: 0.02 + 0.05 makes 0.07 s, which holds three
  // steps of 0.02 and leaves 0.01 for later.
  world.Step(0.05f);  // 0.07 in all: three steps of 0.02 have been due
  EXPECT_EQ(fixed, 3);
}

TEST_F(FrameOrder, AwakeWaitsUntilTheObjectIsFirstActive) {
  Object& parent = Object::Create("parent");
  parent.SetActive(false);
  // The child is active itself, but its parent is not, and that is enough to hold back Awake.
  Object& child = Object::Create("child", &parent);
  child.AddComponent<Recorder>(journal, "c");
  Run(2);
  EXPECT_THAT(Take(), IsEmpty());

  parent.SetActive(true);
  // Awake and OnEnable run inside SetActive; Start waits for the next frame.
  EXPECT_THAT(Take(), ElementsAre("c.Awake", "c.OnEnable"));
  world.Step(0.02f);
  EXPECT_THAT(Take(), ElementsAre("c.Start", "c.FixedUpdate", "c.Update", "c.LateUpdate", "c.OnGUI"));
}

TEST_F(FrameOrder, DisablingAndReenablingCallsOnDisableAndOnEnableButStartOnlyOnce) {
  Object& o = Object::Create("a");
  auto& r = o.AddComponent<Recorder>(journal, "a");
  world.Step(0.02f);
  Take();

  r.SetEnabled(false);
  world.Step(0.02f);
  // The entry comes from SetEnabled itself. The frame that follows adds nothing for a disabled
  // component.
  EXPECT_THAT(Take(), ElementsAre("a.OnDisable"));
  r.SetEnabled(true);
  o.SetActive(false);
  o.SetActive(true);
  world.Step(0.02f);
  // The first three entries come from the three calls above, each made at once. There is no second
  // "a.Start".
  EXPECT_THAT(Take(), ElementsAre("a.OnEnable", "a.OnDisable", "a.OnEnable", "a.FixedUpdate",
                                  "a.Update", "a.LateUpdate", "a.OnGUI"));
}

TEST_F(FrameOrder, AComponentDisabledBeforeItsFirstFrameStartsWhenItIsEnabled) {
  Object& o = Object::Create("a");
  auto& r = o.AddComponent<Recorder>(journal, "a");
  // Disabled before any frame, so Start is still owed; it is held back until the component is
  // enabled and a frame begins.
  r.SetEnabled(false);
  Run(2);
  EXPECT_THAT(Take(), ElementsAre("a.Awake", "a.OnEnable", "a.OnDisable"));
  r.SetEnabled(true);
  world.Step(0.02f);
  EXPECT_THAT(Take(), ElementsAre("a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update",
                                  "a.LateUpdate", "a.OnGUI"));
}

TEST_F(FrameOrder, AnObjectCreatedDuringUpdateStartsBeforeItsFirstFixedUpdateOrUpdate) {
  Object& a = Object::Create("a");
  auto& ra = a.AddComponent<Recorder>(journal, "a");
  world.Step(0.02f);
  Take();
  ra.onUpdate = [&] {
    ra.onUpdate = nullptr;
    Object::Create("b").AddComponent<Recorder>(journal, "b");
  };
  world.Step(0.02f);
  // b wakes at once, in the middle of a's Update, but gets no LateUpdate or OnGUI in this frame
  // because it has not started yet.
  EXPECT_THAT(Take(), ElementsAre("a.FixedUpdate", "a.Update", "b.Awake", "b.OnEnable", "a.LateUpdate",
                                  "a.OnGUI"));
  world.Step(0.02f);
  EXPECT_THAT(Take(), ElementsAre("b.Start", "a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update",
                                  "a.LateUpdate", "b.LateUpdate", "a.OnGUI", "b.OnGUI"));
}

TEST_F(FrameOrder, AnObjectCreatedInAFixedStepStartsBeforeTheNextFixedStep) {
  Object& a = Object::Create("a");
  auto& ra = a.AddComponent<Recorder>(journal, "a");
  world.Step(0.02f);
  Take();
  ra.onFixedUpdate = [&] {
    ra.onFixedUpdate = nullptr;
    Object::Create("b").AddComponent<Recorder>(journal, "b");
  };
  world.Step(0.04f);  // two fixed steps
  // Waiting Starts run before each fixed step, not just once a frame. b is created in the first
  // step and starts before the second, so it also joins this frame's Update.
  EXPECT_THAT(Take(), ElementsAre("a.FixedUpdate", "b.Awake", "b.OnEnable", "b.Start", "a.FixedUpdate",
                                  "b.FixedUpdate", "a.Update", "b.Update", "a.LateUpdate",
                                  "b.LateUpdate", "a.OnGUI", "b.OnGUI"));
}

TEST_F(FrameOrder, DestroyTakesEffectAtTheEndOfThePhaseItWasCalledIn) {
  Object& a = Object::Create("a");
  auto& ra = a.AddComponent<Recorder>(journal, "a");
  Object& b = Object::Create("b");
  b.AddComponent<Recorder>(journal, "b");
  // Watches the object without keeping it alive: it tests false once the object is really gone,
  // which a plain pointer could not show.
  Ref<Object> refB(b);
  world.Step(0.02f);
  Take();

  ra.onUpdate = [&] {
    ra.onUpdate = nullptr;
    Destroy(refB.get());
    EXPECT_TRUE(refB);  // still there for the rest of the phase
    EXPECT_TRUE(refB->isDestroying());
  };
  world.Step(0.02f);
  // b still gets its Update after Destroy was called. Its OnDisable and OnDestroy come when the
  // Update phase ends, before LateUpdate.
  EXPECT_THAT(Take(), ElementsAre("a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update",
                                  "b.OnDisable", "b.OnDestroy", "a.LateUpdate", "a.OnGUI"));
  EXPECT_FALSE(refB);
  EXPECT_EQ(Object::Find("b"), nullptr);
}

TEST_F(FrameOrder, DestroyWithADelayCountsGameTimeFromTheCall) {
  Object& a = Object::Create("a");
  a.AddComponent<Recorder>(journal, "a");
  Ref<Object> ref(a);
  Destroy(&a, 0.1f);
  Run(4);  // 0.08 s
  EXPECT_TRUE(ref);
  world.Step(0.02f);  // 0.10 s: gone at the end of this frame, after its last hooks
  EXPECT_FALSE(ref);
  Journal j = Take();
  ASSERT_GE(j.size(), 3u);
  // Only the end of the journal matters here; the entries before it are the ordinary hooks of five
  // frames.
  EXPECT_THAT(Journal(j.end() - 3, j.end()), ElementsAre("a.OnGUI", "a.OnDisable", "a.OnDestroy"));
}

TEST_F(FrameOrder, ChildrenAreDestroyedWithTheirParentChildrenFirst) {
  Object& p = Object::Create("p");
  p.AddComponent<Recorder>(journal, "p");
  Object& c = Object::Create("c", &p);
  c.AddComponent<Recorder>(journal, "c");
  Object& g = Object::Create("g", &c);
  g.AddComponent<Recorder>(journal, "g");
  Ref<Object> refG(g);
  world.Step(0.02f);
  Take();
  Destroy(&p);
  world.Step(0.02f);
  // Two passes over the tree, each from the deepest child upwards: every OnDisable comes before
  // the first OnDestroy. No frame hook appears, because Destroy was called between frames and
  // takes effect before the next frame's hooks.
  EXPECT_THAT(Take(), ElementsAre("g.OnDisable", "c.OnDisable", "p.OnDisable", "g.OnDestroy",
                                  "c.OnDestroy", "p.OnDestroy"));
  EXPECT_FALSE(refG);
}

TEST_F(FrameOrder, AComponentThatNeverWokeIsNotToldItIsDestroyed) {
  Object& o = Object::Create("o");
  // Must come before AddComponent, which would otherwise call Awake at once. OnDestroy is owed
  // only to a component that had its Awake.
  o.SetActive(false);
  o.AddComponent<Recorder>(journal, "o");
  Destroy(&o);
  world.Step(0.02f);
  EXPECT_THAT(Take(), IsEmpty());
}

class Pulses : public Component {
 public:
  explicit Pulses(Journal& j) : journal(j) {}
  // Runs in the first frame, when the clock stands at 0.02 s, so both the calls and the routine
  // count from there.
  void Start() override {
    InvokeRepeating("Pulse", 0.05f, 0.05f);
    StartCoroutine(Beat());
  }
  void Pulse() { journal.push_back("pulse"); }
  Routine Beat() {
    for (;;) {
      // Each wait counts from the frame that resumed the routine, so the beat drifts: due at 0.07,
      // it runs at 0.08 and is next due at 0.13.
      co_await Seconds(0.05);
      journal.push_back("beat");
    }
  }
  const MethodTable* Methods() const override {
    static const MethodTable table = MethodTable::Of<Pulses>().Invokable("Pulse", &Pulses::Pulse);
    return &table;
  }
  Journal& journal;
};

TEST_F(FrameOrder, HidingAnObjectEndsItsRoutinesButNotItsScheduledCalls) {
  Object& o = Object::Create("o");
  o.AddComponent<Pulses>(journal);
  Run(6);  // to 0.12 s: calls due at 0.07 and 0.12, the routine's first wait ends at 0.07
  // The repeating call keeps to its schedule of 0.07 and 0.12, though the first ran in the frame
  // at 0.08. The second beat is not due until 0.13, so there is one beat for two pulses.
  EXPECT_THAT(Take(), ElementsAre("pulse", "beat", "pulse"));
  o.SetActive(false);
  Run(5);  // to 0.22 s
  // The calls due at 0.17 and 0.22 still run on the hidden object, and the beat due at 0.13 does
  // not.
  EXPECT_THAT(Take(), ElementsAre("pulse", "pulse"));
  o.SetActive(true);  // routines do not come back
  Run(5);
  EXPECT_THAT(Take(), ElementsAre("pulse", "pulse"));
}

TEST_F(FrameOrder, DestroyingAComponentAloneLeavesItsObjectAndSiblings) {
  Object& o = Object::Create("o");
  auto& first = o.AddComponent<Recorder>(journal, "first");
  o.AddComponent<Recorder>(journal, "second");
  world.Step(0.02f);
  Take();
  Destroy(&first);
  world.Step(0.02f);
  // The component goes before the next frame's hooks, so "first" gets no FixedUpdate, while its
  // sibling runs a full frame.
  EXPECT_THAT(Take(), ElementsAre("first.OnDisable", "first.OnDestroy", "second.FixedUpdate",
                                  "second.Update", "second.LateUpdate", "second.OnGUI"));
  EXPECT_EQ(o.componentCount(), 1u);
}

}  // namespace
}  // namespace scramble::testing
