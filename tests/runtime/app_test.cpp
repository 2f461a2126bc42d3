// Application services: clocks, random numbers, GUIDs, the developer log, addresses and quitting.

#include "EngineFixture.h"

#include <gmock/gmock.h>

#include <regex>
#include <set>

namespace scramble::testing {
namespace {

using App = EngineTest;

TEST_F(App, TheGameClockFollowsTheTimeScaleAndIsCappedPerFrame) {
  world.Step(0.1f);
  EXPECT_FLOAT_EQ(Time::time(), 0.1f);
  Time::SetTimeScale(0.5f);
  world.Step(0.1f);
  // 0.1 s at full speed plus 0.1 s at half speed.
  EXPECT_FLOAT_EQ(Time::time(), 0.15f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
  EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 0.2f);
  Time::SetTimeScale(1);
  world.Step(2.0f);  // a long stall advances the game clock by the cap only
  // The cap is a third of a second, so the 2 s frame takes the game clock from 0.15 to about 0.483
  // s, while real time takes all of it, from 0.2 to 2.2 s.
  EXPECT_NEAR(Time::time(), 0.15f + 1.0f / 3.0f, 1e-5f);
  EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 2.2f);
  EXPECT_EQ(Time::frameCount(), 3);
}

TEST_F(App, FrameTimeReadsAsTheFixedStepInsideFixedUpdate) {
  class Probe : public Component {
   public:
    // -1 cannot be a frame time, so a hook that never ran fails the checks below.
    float seenInFixed = -1, seenInUpdate = -1;
    void FixedUpdate() override { seenInFixed = Time::deltaTime(); }
    void Update() override { seenInUpdate = Time::deltaTime(); }
  };
  auto& p = Object::Create("p").AddComponent<Probe>();
  // Longer than two fixed steps of 0.02 s, so FixedUpdate runs in this frame and the two hooks
  // have different times to report.
  world.Step(0.05f);
  EXPECT_FLOAT_EQ(p.seenInFixed, 0.02f);
  EXPECT_FLOAT_EQ(p.seenInUpdate, 0.05f);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
}

TEST(RandomSource, TheSameSeedGivesTheSameSequenceAndDifferentSeedsDiffer) {
  RandomSource a(42), b(42), c(43);
  std::vector<int> sa, sb, sc;
  for (int i = 0; i < 64; ++i) {
    // Drawing from the three sources in turn also shows that they share no state: `a` and `b`
    // still agree with other draws in between.
    sa.push_back(a.Range(0, 1000));
    sb.push_back(b.Range(0, 1000));
    sc.push_back(c.Range(0, 1000));
  }
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, sc);
}

TEST(RandomSource, IntRangesExcludeTheUpperBoundAndReachEveryValue) {
  RandomSource r(7);
  struct Case {
    int min, max;
  };
  // The ranges cover a start at zero, a crossing of zero, and a single value: {5, 6} can give only
  // 5.
  for (Case c : {Case{0, 2}, Case{-3, 3}, Case{5, 6}, Case{0, 30}}) {
    std::set<int> seen;
    // For the widest range, 30 values, this is about 133 draws each, so missing one by chance is
    // practically impossible.
    for (int i = 0; i < 4000; ++i) {
      int v = r.Range(c.min, c.max);
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.max);
      seen.insert(v);
    }
    // The upper bound is left out, so {-3, 3} must give 6 different values, -3 to 2.
    EXPECT_EQ(static_cast<int>(seen.size()), c.max - c.min) << c.min << ".." << c.max;
  }
  EXPECT_EQ(r.Range(4, 4), 4);  // an empty range gives its lower end
  // Reversed bounds are treated as an empty range and also give the first argument.
  EXPECT_EQ(r.Range(4, 1), 4);
}

TEST(RandomSource, IntRangesAreUnbiased) {
  RandomSource r(11);
  std::vector<int> counts(3);
  const int n = 30000;
  for (int i = 0; i < n; ++i) ++counts[r.Range(0, 3)];
  // 10000 expected for each value, give or take 600, which is over seven standard deviations for
  // an even source.
  for (int c : counts) EXPECT_NEAR(c, n / 3, n / 50);
}

TEST(RandomSource, FloatRangesIncludeBothEnds) {
  RandomSource r(3);
  // Each starts beyond the opposite end of the range, so the first draw replaces both.
  float lo = 10, hi = -10;
  for (int i = 0; i < 100000; ++i) {
    float v = r.Range(-1.0f, 1.0f);
    ASSERT_GE(v, -1.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // The last 0.001 at either end is 1/2000 of the range, so about 50 of the 100000 draws should
  // land there.
  EXPECT_LT(lo, -0.999f);
  EXPECT_GT(hi, 0.999f);
  EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
}

TEST_F(App, GuidsAre36LowercaseCharactersOfVersion4AndDistinct) {
  // The third group starts with the version digit 4, and the fourth with 8, 9, a or b, which carry
  // the variant bits. With 32 hex digits and 4 hyphens the length is 36.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string g = Guid::NewGuid();
    ASSERT_EQ(g.size(), 36u);
    ASSERT_TRUE(std::regex_match(g, form)) << g;
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Worlds, EachWorldHasItsOwnLogRandomAndClock) {
  WorldSettings sa, sb;
  sa.seed = sb.seed = 5;
  World a(std::move(sa)), b(std::move(sb));
  int ra, rb;
  {
    World::Scope s(a);
    Debug::Log("hello from a");
    Debug::LogError("trouble in a");
    ra = Random::Range(0, 1 << 30);
    a.Step(0.5f);
  }
  {
    World::Scope s(b);
    // The first draw in `b`, made after `a` has already drawn; a source shared by both would give
    // its second number here.
    rb = Random::Range(0, 1 << 30);
  }
  EXPECT_EQ(ra, rb);  // same seed, same draw
  EXPECT_TRUE(a.log().Contains(LogLevel::Info, "hello from a"));
  EXPECT_TRUE(a.log().Contains(LogLevel::Error, "trouble in a"));
  EXPECT_TRUE(b.log().lines().empty());
  EXPECT_GT(a.time(), 0);
  EXPECT_EQ(b.time(), 0);
  // Both scopes have closed, and this test has no fixture to hold one open, so no world is
  // current.
  EXPECT_EQ(World::TryCurrent(), nullptr);
}

TEST_F(App, OpenUrlIsRecordedAndQuitTellsEveryLiveComponentOnce) {
  class Quitter : public Component {
   public:
    int quits = 0;
    void OnApplicationQuit() override { ++quits; }
  };
  auto& q = Object::Create("q").AddComponent<Quitter>();
  Application::OpenURL("https://example.org/store");
  EXPECT_THAT(world.openedUrls(), ::testing::ElementsAre("https://example.org/store"));
  Application::Quit();
  // The second request must not notify the components again.
  Application::Quit();
  EXPECT_TRUE(world.quitRequested());
  EXPECT_EQ(q.quits, 1);
}

TEST(Values, ConversionsAreStrictAndTablesDeleteKeysSetToNull) {
  Value i(3);
  EXPECT_EQ(i.kind(), ValueKind::Int);
  EXPECT_EQ(i.Get<int>(), 3);
  // Get does not convert: an int read as a float comes back empty, and so does an 8-bit 3 read as
  // an int.
  EXPECT_FALSE(i.Get<float>());
  EXPECT_FALSE(Value(std::uint8_t{3}).Get<int>());
  EXPECT_EQ(Value("abc").kind(), ValueKind::String);

  Table t{{"b", Value(2)}, {"a", Value("x")}};
  EXPECT_EQ(t.begin()->first, "a");  // kept sorted
  // A null value in the changes removes the key instead of storing a null. "a" goes, "b" is
  // untouched and "c" is added, which leaves two entries.
  Table changes{{"a", Value()}, {"c", Value(1.5)}};
  t.Merge(changes);
  EXPECT_FALSE(t.Has("a"));
  EXPECT_EQ(t.Find("c")->Get<double>(), 1.5);
  EXPECT_EQ(t.size(), 2u);
  EXPECT_EQ(Value(t).ToString(), "table {\"b\": int 2, \"c\": double 1.5}");
}

}  // namespace
}  // namespace scramble::testing

namespace scramble::testing {
namespace {

/// A component with a class-wide field, as a scene's single instance publishes itself.
class Singleton : public Component {
 public:
  // The static object exists once, but what it holds is looked up by current world, so it must be
  // used with a scope open.
  static inline PerWorld<Ref<Singleton>> instance;
  static inline PerWorld<int> created;
  void Awake() override {
    // Replaces whatever was published before, so the component that woke last in a world is the
    // one found.
    instance.set(Ref<Singleton>(this));
    ++*created;
  }
};

TEST(PerWorld, ClassWideFieldsHoldOneValuePerWorld) {
  World a, b;
  Singleton* inA;
  {
    World::Scope s(a);
    inA = &Object::Create("one").AddComponent<Singleton>();
    Object::Create("two").AddComponent<Singleton>();
    EXPECT_EQ(*Singleton::created, 2);
  }
  {
    World::Scope s(b);
    EXPECT_FALSE(Singleton::instance.get());  // nothing published in this world
    EXPECT_EQ(*Singleton::created, 0);
    Object::Create("three").AddComponent<Singleton>();
    EXPECT_EQ(*Singleton::created, 1);
  }
  {
    World::Scope s(a);
    EXPECT_NE(Singleton::instance.get().get(), inA);  // the newest one won
    // Still 2: the component created in `b` was counted in that world alone.
    EXPECT_EQ(*Singleton::created, 2);
    Destroy(&Singleton::instance.get()->object());
    // The frame lets the destruction complete before the reference is read again.
    a.Step(0.02f);
    EXPECT_FALSE(Singleton::instance.get());  // a destroyed instance reads as absent
  }
}

}  // namespace
}  // namespace scramble::testing
