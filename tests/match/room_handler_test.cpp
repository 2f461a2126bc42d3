// Round loading on every peer: one server-time moment for the map, the countdown 13 s later,
// late and zero load times, a master who leaves before announcing, the switch to the results,
// the relay of the master's random choices, and calls that must not be honoured.

#include "match/RoundMapHooks.h"
#include "RoundProbe.h"
#include "RoundSim.h"

#include <gtest/gtest.h>

#include <optional>

namespace scramble::testing {
namespace {

// When the map and the countdown appeared on each peer, in that peer's server time.
struct Moments {
  std::vector<std::optional<double>> map, countdown;
  explicit Moments(int n) : map(n), countdown(n) {}
  void Sample(RoundSim& sim, const std::vector<int>& peers) {
    for (int i : peers) {
      sim.In(i, [&] {
        if (!map[i] && Rules()) map[i] = Room::Time();
        if (!countdown[i] && CountdownShown()) countdown[i] = Room::Time();
      });
    }
  }
  bool AllCountedDown(const std::vector<int>& peers) const {
    for (int i : peers) {
      if (!countdown[i]) return false;
    }
    return true;
  }
};

Moments WatchUntilCountdown(RoundSim& sim, std::vector<int> peers, double maxSeconds = 40) {
  Moments m(sim.size());
  const bool done = sim.RunUntil(
      [&] {
        m.Sample(sim, peers);
        return m.AllCountedDown(peers);
      },
      maxSeconds);
  EXPECT_TRUE(done) << "the countdown did not show on every peer";
  return m;
}

constexpr double kFrame = 0.02;

TEST(RoundLoading, MapLoadsAtOneServerTimeOnEveryPeerAndTheCountdownFollows13sLater) {
  RoundSim sim(Peers(3));
  const double start = sim.serverTime(0);
  sim.StartRound(0);
  sim.StartRound(1);
  sim.RunFor(3);
  sim.StartRound(2);  // this peer's round scene comes 3 s after the others'

  Moments m = WatchUntilCountdown(sim, {0, 1, 2});
  ASSERT_TRUE(m.map[0]);
  EXPECT_NEAR(*m.map[0] - start, 7, 3 * kFrame) << "6 s to the announcement, 1 s ahead";
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(*m.map[i], *m.map[0], 2 * kFrame) << "peer " << i;
    EXPECT_NEAR(*m.countdown[i] - *m.map[i], 13, 2 * kFrame) << "peer " << i;
  }
}

TEST(RoundLoading, APeerThatHearsOfTheLoadLateLoadsAtOnceAndKeepsTheCommonCountdown) {
  RoundSim sim(Peers(2));
  net::LinkSettings slow;
  slow.latency = 1.5;
  sim.network().SetLink(sim.network().connections().at(1), slow);
  sim.RunFor(4);  // the slow peer's clock settles on the new round trip
  sim.StartRound();

  Moments m = WatchUntilCountdown(sim, {0, 1});
  EXPECT_NEAR(*m.map[1] - *m.map[0], 0.5, 0.1) << "the announcement arrives 0.5 s after its moment";
  EXPECT_NEAR(*m.countdown[1], *m.countdown[0], 0.1) << "the late peer's countdown is shortened";
}

TEST(RoundLoading, APeerWhoseRoundSceneStartsAfterTheAnnouncementLoadsFromTheMastersRepeat) {
  RoundSim sim(Peers(3));
  sim.StartRound(0);
  sim.StartRound(1);
  // Past the announcement (6 s) and its moment (7 s): a peer back from a lost link.
  sim.RunFor(9);
  const double late = sim.serverTime(2);
  sim.StartRound(2);

  Moments m = WatchUntilCountdown(sim, {0, 1, 2});
  ASSERT_TRUE(m.map[2]);
  EXPECT_LT(*m.map[2] - late, 2 + 0.5) << "within one repeat of the announcement";
  EXPECT_NEAR(*m.countdown[2], *m.countdown[0], 0.1) << "the late peer keeps the common countdown";
  EXPECT_NEAR(*m.countdown[1], *m.countdown[0], 0.1);
}

struct LoadTimeCase {
  const char* name;
  double warmUp;        // seconds of server time before the round scene starts
  bool zero;            // the argument is 0 (a master who took over)
  double offset;        // else: the argument is the server time plus this
  double mapAfter;      // expected: map this long after the call
  double countdownAfter;
};

class LoadTimeTest : public ::testing::TestWithParam<LoadTimeCase> {};

TEST_P(LoadTimeTest, MapAndCountdownFollowTheAnnouncedMoment) {
  const LoadTimeCase& c = GetParam();
  RoundSim sim(Peers(1));
  sim.RunFor(c.warmUp);
  sim.StartRound();
  sim.RunFor(1);  // well before the master's own announcement at 6 s
  const double called = sim.In(0, [&] {
    const double now = Room::Time();
    RoundView()->LoadMap(c.zero ? 0.0 : now + c.offset, CallInfo{});
    return now;
  });
  Moments m = WatchUntilCountdown(sim, {0});
  EXPECT_NEAR(*m.map[0] - called, c.mapAfter, 2 * kFrame);
  EXPECT_NEAR(*m.countdown[0] - called, c.countdownAfter, 2 * kFrame);
  EXPECT_TRUE(sim.Logged(0, "wait to load: "));
}

INSTANTIATE_TEST_SUITE_P(
    RoundLoading, LoadTimeTest,
    ::testing::Values(LoadTimeCase{"InTime", 1, false, 1, 1, 14},
                      LoadTimeCase{"ThreeSecondsLate", 5, false, -3, 0, 10},
                      LoadTimeCase{"TwelveSecondsLate", 15, false, -12, 0, 5},
                      LoadTimeCase{"ZeroOnAnOldServer", 15, true, 0, 0, 5},
                      // A server that has run for less than 10 s: 0 still reads as long past.
                      LoadTimeCase{"ZeroOnAYoungServer", 0, true, 0, 0, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoundLoading, WhenTheMasterLeavesBeforeAnnouncingTheNewMasterLoadsEveryoneAtOnce) {
  RoundSim sim(Peers(3));
  sim.StartRound();
  const double start = sim.serverTime(1);
  sim.RunFor(2);
  sim.In(0, [] { Room::LeaveRoom(); });

  Moments m = WatchUntilCountdown(sim, {1, 2});
  for (int i : {1, 2}) {
    EXPECT_EQ(sim.In(i, [] { return Room::MasterClient(); }), sim.player(1)) << "peer " << i;
    EXPECT_NEAR(*m.map[i] - start, 6, 0.15) << "loaded as the new master's 6 s ran out, peer " << i;
    EXPECT_NEAR(*m.countdown[i] - *m.map[i], 5, 2 * kFrame) << "peer " << i;
  }
  EXPECT_TRUE(sim.Logged(2, "wait to load: -"));
}

TEST(RoundLoading, RoundViewCallsFromAnyoneButTheMasterAreIgnored) {
  RoundSim sim(Peers(2));
  sim.StartRound();
  sim.RunFor(1);
  const PlayerHandle other = sim.player(1);
  sim.In(1, [&] {
    RoundView()->LoadMap(Room::Time() + 1, CallInfo{other, 0});
    RoundView()->EliminatedScene(CallInfo{other, 0});
  });
  sim.RunFor(2);
  sim.In(1, [] {
    EXPECT_FALSE(RoundView()->loadedMap);
    EXPECT_FALSE(RoundView()->loaded);
    EXPECT_EQ(Rules(), nullptr);
  });
  EXPECT_EQ(sim.activeScene(1), "Game");
  EXPECT_TRUE(sim.peer(1).log().Contains(LogLevel::Error, "not the master client"));

  // The master's own announcement still goes through.
  WatchUntilCountdown(sim, {0, 1});
}

TEST(RoundLoading, ALoadMapWithTheWrongArgumentKindIsRefusedAndTheRoundStillLoads) {
  RoundSim sim(Peers(2));
  sim.StartRound();
  sim.RunFor(1);
  const int errorsBefore = sim.peer(1).log().CountLevel(LogLevel::Error);
  sim.In(0, [] { RoundView()->pView->RPC("LoadMap", RpcTarget::All, {Value(12.5f)}); });
  sim.RunFor(1);
  EXPECT_GT(sim.peer(1).log().CountLevel(LogLevel::Error), errorsBefore);
  sim.In(1, [] { EXPECT_FALSE(RoundView()->loadedMap); });
  WatchUntilCountdown(sim, {0, 1});
}

// Stand-ins for the maps whose random choices the master makes.
class TestTiles : public Component, public TilePresets {
 public:
  int TilePresetCount() const override { return 4; }
  void ApplyTilePreset(std::uint8_t preset) override { applied.push_back(preset); }
  std::vector<int> applied;
};
class TestDoors : public Component, public DashDoorsDraw {
 public:
  const IntArray& DashDoorsRandomNums() const override { return draw; }
  void OnRandomNums(const IntArray& numbers) override { applied.push_back(numbers); }
  IntArray draw;
  std::vector<IntArray> applied;
};
class TestFruit : public Component, public FruitLauncher {
 public:
  void SpawnFruit(const ByteArray& fruit, const ByteArray& point) override {
    launches.emplace_back(fruit, point);
  }
  std::vector<std::pair<ByteArray, ByteArray>> launches;
};

template <class T>
T& AddTo(RoundSim& sim, int i) {
  return sim.In(i, [&]() -> T& { return Object::Create("TestMap").AddComponent<T>(); });
}

TEST(RoundLoading, EveryPeerAppliesTheMastersTilePresetOnceItsMapExists) {
  RoundSim sim(Peers(3));
  sim.StartRound();
  WatchUntilCountdown(sim, {0, 1, 2});
  TestTiles& master = AddTo<TestTiles>(sim, 0);
  TestTiles& early = AddTo<TestTiles>(sim, 1);
  sim.RunFor(0.5);
  ASSERT_EQ(master.applied.size(), 1u);
  EXPECT_LT(master.applied[0], 4);
  EXPECT_EQ(early.applied, master.applied);

  // This peer's map comes after the preset did: it waits for it.
  TestTiles& late = AddTo<TestTiles>(sim, 2);
  sim.RunFor(0.5);
  EXPECT_EQ(late.applied, master.applied);
  for (int i = 0; i < 3; ++i) {
    sim.In(i, [] { EXPECT_FALSE(RoundView()->canSendRandomNums); });
  }
  EXPECT_TRUE(sim.Logged(0, "Tiles map"));
}

TEST(RoundLoading, EveryPeerBuildsTheMastersDoorsNotItsOwnDraw) {
  RoundSim sim(Peers(2));
  sim.StartRound();
  WatchUntilCountdown(sim, {0, 1});
  TestDoors& other = AddTo<TestDoors>(sim, 1);
  other.draw = {3, 3};
  sim.RunFor(0.5);
  EXPECT_TRUE(other.applied.empty()) << "only the master sends a draw";

  TestDoors& master = AddTo<TestDoors>(sim, 0);
  master.draw = {1, 2, 0, 0};
  sim.RunFor(0.5);
  ASSERT_EQ(master.applied.size(), 1u);
  EXPECT_EQ(master.applied[0], master.draw);
  ASSERT_EQ(other.applied.size(), 1u);
  EXPECT_EQ(other.applied[0], master.draw);
}

TEST(RoundLoading, FruitLaunchesReachTheLaunchersAndAreIgnoredWithout) {
  RoundSim sim(Peers(2));
  sim.StartRound();
  WatchUntilCountdown(sim, {0, 1});
  TestFruit& launcher = AddTo<TestFruit>(sim, 0);
  sim.In(0, [] {
    RoundView()->pView->RPC("SpawnFruit", RpcTarget::AllViaServer,
                            {Value(ByteArray{2, 0}), Value(ByteArray{5, 1})});
  });
  sim.RunFor(0.5);
  ASSERT_EQ(launcher.launches.size(), 1u);
  EXPECT_EQ(launcher.launches[0].first, (ByteArray{2, 0}));
  EXPECT_EQ(launcher.launches[0].second, (ByteArray{5, 1}));
  EXPECT_EQ(sim.activeScene(1), "Game") << "a peer without a launcher goes on unharmed";
}

}  // namespace
}  // namespace scramble::testing
