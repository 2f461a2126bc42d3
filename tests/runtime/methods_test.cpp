// Methods by name: scheduled calls, call-by-name messages and typed calls through method tables.

#include "EngineFixture.h"

#include <gmock/gmock.h>

namespace scramble::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Writes a line to the test's journal for each method called, so a test can check which calls
// arrived, in what order and with what values. Take() hands over the lines written since it was
// last called.
class Target : public Component {
 public:
  explicit Target(Journal& j) : journal(j) {}
  // The frame number in the text lets a test pin when a scheduled call ran, not just that it ran.
  void Ping() { journal.push_back("Ping@" + std::to_string(Time::frameCount())); }
  void Hit(int damage) { journal.push_back("Hit " + std::to_string(damage)); }
  void Named(const std::string& who) { journal.push_back("Named " + who); }
  // The info parameter is supplied by the caller of the table and is not one of the arguments: a
  // call passes a double and an int. The double is ignored and serves to make the argument check
  // tell kinds apart.
  void LoadMap(double at, int map, const CallInfo& info) {
    journal.push_back("LoadMap " + std::to_string(map) + " from " + std::to_string(info.sender.actorNumber));
    (void)at;
  }
  const MethodTable* Methods() const override {
    // Built on the first call and then shared by every Target; being static, it stays valid after
    // the pointer is returned. It stores member pointers and no instance, so the component has to
    // be passed in with each call.
    static const MethodTable table = MethodTable::Of<Target>()
                                         .Invokable("Ping", &Target::Ping)
                                         .Invokable("Hit", &Target::Hit)
                                         .Invokable("Named", &Target::Named)
                                         .Rpc("LoadMap", &Target::LoadMap);
    return &table;
  }
  // A reference, so the journal has to outlive the component.
  Journal& journal;
};

/// Inherits its base's table and adds one method.
class Derived : public Target {
 public:
  using Target::Target;
  void Extra() { journal.push_back("Extra"); }
  const MethodTable* Methods() const override {
    // The qualified Target::Methods() is essential. An unqualified call would reach this override
    // again while its own static table is still being built.
    static const MethodTable table =
        MethodTable::Of<Derived>().Invokable("Extra", &Derived::Extra).Inherit(Target::Methods());
    return &table;
  }
};

// Registers no methods, so a message has a component to pass over.
class Silent : public Component {};

/// A scheduled call that schedules the next one with no delay, as a chain of steps would.
class Chain : public Component {
 public:
  explicit Chain(Journal& j) : journal(j) {}
  void Step() {
    journal.push_back("Step@" + std::to_string(Time::frameCount()));
    // Counts before testing: the first and second runs schedule another, the third makes steps 3
    // and ends the chain.
    if (++steps < 3) Invoke("Step", 0);
  }
  void Update() override {
    // The flag is cleared right after, so Update starts the chain once and not in each frame.
    if (startInUpdate) Invoke("Step", 0);
    startInUpdate = false;
  }
  const MethodTable* Methods() const override {
    static const MethodTable table = MethodTable::Of<Chain>().Invokable("Step", &Chain::Step);
    return &table;
  }
  Journal& journal;
  int steps = 0;
  bool startInUpdate = false;
};

using Methods = EngineTest;

TEST_F(Methods, InvokeCallsOnceAfterTheDelayAndIsInvokingUntilThen) {
  auto& t = Object::Create("t").AddComponent<Target>(journal);
  t.Invoke("Ping", 0.05f);
  EXPECT_TRUE(t.IsInvoking("Ping"));
  EXPECT_TRUE(t.IsInvoking());
  // Runs past the due frame, so a call that wrongly repeated would show up as a second line.
  Run(5);
  EXPECT_THAT(Take(), ElementsAre("Ping@3"));  // 0.06 s is the first frame at or after 0.05 s
  EXPECT_FALSE(t.IsInvoking("Ping"));
  EXPECT_FALSE(t.IsInvoking());
}

TEST_F(Methods, ACallScheduledWithoutDelayByAScheduledCallRunsInTheNextFrame) {
  // Scheduled from Update, a call with delay 0 runs in the same frame's scheduled-call phase;
  // one scheduled by that call waits for the next frame, so a chain takes one frame a step.
  auto& c = Object::Create("c").AddComponent<Chain>(journal);
  c.startInUpdate = true;
  Run(1);
  EXPECT_THAT(Take(), ElementsAre("Step@1"));
  Run(1);
  EXPECT_THAT(Take(), ElementsAre("Step@2"));
  // Three frames for one remaining step: the two spare ones show that the chain has ended.
  Run(3);
  EXPECT_THAT(Take(), ElementsAre("Step@3"));
}

TEST_F(Methods, InvokeRepeatingKeepsItsRhythmUntilCancelled) {
  auto& t = Object::Create("t").AddComponent<Target>(journal);
  t.InvokeRepeating("Ping", 0.02f, 0.04f);
  Run(6);  // due at 0.02, 0.06, 0.10
  EXPECT_THAT(Take(), ElementsAre("Ping@1", "Ping@3", "Ping@5"));
  t.CancelInvoke("Ping");
  EXPECT_FALSE(t.IsInvoking("Ping"));
  // Uncancelled, the rhythm would go on with calls in frames 7, 9 and 11.
  Run(6);
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(Methods, CancelInvokeWithoutANameCancelsEveryCallOfTheComponentOnly) {
  auto& a = Object::Create("a").AddComponent<Target>(journal);
  auto& b = Object::Create("b").AddComponent<Target>(journal);
  // One single and one repeating call are pending under the same name, and b has a call of that
  // name as well. Cancelling must clear both of a's and leave b's, so exactly one line appears.
  a.Invoke("Ping", 0.02f);
  a.InvokeRepeating("Ping", 0.02f, 0.02f);
  b.Invoke("Ping", 0.02f);
  a.CancelInvoke();
  EXPECT_FALSE(a.IsInvoking());
  EXPECT_TRUE(b.IsInvoking());
  Run(2);
  EXPECT_THAT(Take(), ElementsAre("Ping@1"));
}

TEST_F(Methods, ScheduledCallsEndWithTheirComponent) {
  Object& o = Object::Create("t");
  auto& t = o.AddComponent<Target>(journal);
  t.InvokeRepeating("Ping", 0.02f, 0.02f);
  Run(1);
  // Without the cleanup, Ping would fall due in each of the next three frames on a component that
  // is gone.
  Destroy(&o);
  Run(3);
  EXPECT_THAT(Take(), ElementsAre("Ping@1"));
}

TEST_F(Methods, ScheduledCallsOfADisabledComponentStillRun) {
  auto& t = Object::Create("t").AddComponent<Target>(journal);
  // Disabled before the call is scheduled, so both the scheduling and the run happen while the
  // component is off.
  t.SetEnabled(false);
  t.Invoke("Ping", 0.02f);
  Run(1);
  EXPECT_THAT(Take(), ElementsAre("Ping@1"));
}

TEST_F(Methods, InvokeRefusesUnknownMethodsAndMethodsThatTakeArguments) {
  auto& t = Object::Create("t").AddComponent<Target>(journal);
  // The three refusals differ: no such name, a method that needs an argument, and a method
  // registered under the other kind. They take effect at once, so nothing is pending even before a
  // frame runs.
  t.Invoke("Nope", 0);
  t.Invoke("Hit", 0);
  t.Invoke("LoadMap", 0);  // an rpc, not invokable
  EXPECT_FALSE(t.IsInvoking());
  Run(2);
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_TRUE(world.log().Contains(LogLevel::Error, "Invoke(\"Nope\")"));
  EXPECT_TRUE(world.log().Contains(LogLevel::Error, "Hit(int) takes arguments"));
  EXPECT_TRUE(world.log().Contains(LogLevel::Error, "Invoke(\"LoadMap\")"));
}

TEST_F(Methods, SendMessageReachesEveryComponentThatHasTheMethodAndNeedsNoReceiver) {
  Object& o = Object::Create("o");
  o.AddComponent<Target>(journal);
  o.AddComponent<Silent>();
  o.AddComponent<Derived>(journal);
  o.SendMessage("Ping");
  o.SendMessage("Extra");
  o.SendMessage("NobodyHasThis");
  // Messages are delivered during the call, hence frame 0 without any Run. The two Pings come from
  // Target and Derived, the latter through its inherited entry, while Extra has one receiver.
  EXPECT_THAT(Take(), ElementsAre("Ping@0", "Ping@0", "Extra"));
  EXPECT_EQ(world.log().CountLevel(LogLevel::Error), 0);
}

TEST_F(Methods, SendMessageWithAValueChecksItsKind) {
  Object& o = Object::Create("o");
  o.AddComponent<Target>(journal);
  o.SendMessage("Hit", Value(7));
  o.SendMessage("Named", Value(std::string("Ann")));
  EXPECT_THAT(Take(), ElementsAre("Hit 7", "Named Ann"));

  // Arguments are not converted. A wrong kind, a missing value and a value too many each log one
  // error and leave the method uncalled, which gives the count of 3.
  o.SendMessage("Hit", Value(7.0f));  // a float is not an int
  o.SendMessage("Hit");
  o.SendMessage("Ping", Value(1));
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_EQ(world.log().CountLevel(LogLevel::Error), 3);
  EXPECT_TRUE(world.log().Contains(LogLevel::Error, "Target.Hit(int) does not take (float)"));
}

TEST_F(Methods, TypedCallsRunOnlyWithExactlyTheDeclaredArguments) {
  auto& t = Object::Create("t").AddComponent<Target>(journal);
  const MethodTable& table = *t.Methods();
  // Reaches LoadMap as its last parameter; the 3 comes back in the journal as the sender's actor
  // number.
  CallInfo from{PlayerHandle{3}, 12.5};
  struct Case {
    const char* what;
    std::string name;
    MethodKind kind;
    ValueList args;
    CallResult expected;
  };
  // The kind is part of the lookup: a known name asked for under the wrong kind gives NotFound
  // even when the arguments fit. BadArguments means that the entry was found but the count or the
  // kinds differ, with no widening from float to double or from byte to int.
  const std::vector<Case> cases = {
      {"exact", "LoadMap", MethodKind::Rpc, {Value(1.5), Value(4)}, CallResult::Ok},
      {"missing argument", "LoadMap", MethodKind::Rpc, {Value(1.5)}, CallResult::BadArguments},
      {"extra argument", "LoadMap", MethodKind::Rpc, {Value(1.5), Value(4), Value(4)}, CallResult::BadArguments},
      {"float for double", "LoadMap", MethodKind::Rpc, {Value(1.5f), Value(4)}, CallResult::BadArguments},
      {"byte for int", "LoadMap", MethodKind::Rpc, {Value(1.5), Value(std::uint8_t{4})}, CallResult::BadArguments},
      {"invokable is not an rpc", "Ping", MethodKind::Rpc, {}, CallResult::NotFound},
      {"rpc is not invokable", "LoadMap", MethodKind::Invokable, {Value(1.5), Value(4)}, CallResult::NotFound},
      {"unknown", "Nope", MethodKind::Rpc, {}, CallResult::NotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.Call(t, c.name, c.kind, c.args, from), c.expected) << c.what;
  }
  // One line for eight calls shows that the refused ones never reached the method.
  EXPECT_THAT(Take(), ElementsAre("LoadMap 4 from 3"));
}

TEST_F(Methods, SignaturesNameTheParameterKindsButNotTheCallInfo) {
  auto& t = Object::Create("t").AddComponent<Target>(journal);
  const MethodTable::Entry* e = t.Methods()->Find("LoadMap", MethodKind::Rpc);
  // Stops the test here if the lookup fails, since the next line dereferences the entry.
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(MethodTable::Signature(*e), "LoadMap(double, int)");
}

}  // namespace
}  // namespace scramble::testing
