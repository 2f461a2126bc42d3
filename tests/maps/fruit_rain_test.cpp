// Fruit rain: the master's launches reach every peer in one order and make the same fruits
// there; a fruit knocks only the avatar whose owner's peer it hits; kill volumes remove fruits;
// launches that do not fit the map are ignored with a log line.
#include "maps/DestroyFruit.h"
#include "maps/FruitForce.h"
#include "maps/MapRound.h"
#include "maps/SpawnFruits.h"
#include "platform/movement.h"
#include "platform/physics.h"
#include "platform/rendering.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace scramble::testing {

/// The launch effect of the test map: remembers where and when it was made.
class LaunchMark : public Component {
 public:
  float madeAt = -1;
  Vector3 at{};
  void Awake() override {
    madeAt = Time::time();
    at = object().position();
  }
};

namespace {

constexpr int kPoints = 4;
Vector3 PointAt(int p) { return {-6.0f + 4.0f * p, 6, 20}; }

struct FruitMapSettings {
  float timeToSpawn = 2;
  int sameTimeSpawnCount = 1;
  bool launching = true;  // false: a launcher far in the future (tests launch by hand)
};

void FruitMap(Object& root, FruitMapSettings settings) {
  TestMapBase(root);
  Object& launcher = Object::Create("Launcher", &root);
  launcher.AddComponent<AudioSource>();
  auto& spawn = launcher.AddComponent<SpawnFruits>();
  spawn.timeToSpawn = settings.timeToSpawn;
  spawn.sameTimeSpawnCount = settings.sameTimeSpawnCount;
  if (!settings.launching) spawn.waitT = 1e6f;
  spawn.shootClips = {AudioClip{"Shoot0", 0.3f}, AudioClip{"Shoot1", 0.3f}};
  spawn.particles = Template("LaunchMark", [](Object& o) { o.AddComponent<LaunchMark>(); });
  for (int k = 0; k < 2; ++k) {
    spawn.fruitTemplates.push_back(Template("Fruit" + std::to_string(k), [k](Object& o) {
      o.AddComponent<MeshRenderer>(MeshShape::Sphere);
      o.AddComponent<SphereCollider>().SetRadius(0.4f + 0.2f * k);
      o.AddComponent<Rigidbody>().SetMass(1);
      o.AddComponent<FruitForce>();
    }));
  }
  for (int p = 0; p < kPoints; ++p) {
    Object& point = Object::Create("Point" + std::to_string(p), &launcher);
    point.SetLocalPosition(PointAt(p));
    point.SetLocalEulerAngles({0, 180, 0});  // its own backward axis is the world forward one
    spawn.spawnFruitPositions.emplace_back(&point);
  }
  // A kill volume under the arena.
  Object& kill = Object::Create("FruitKill", &root);
  kill.SetLocalPosition({0, -6, 0});
  auto& volume = kill.AddComponent<BoxCollider>();
  volume.SetSize({200, 2, 200});
  volume.SetTrigger(true);
  kill.AddComponent<DestroyFruit>();
}

SpawnFruits* Launcher() { return FindObjectOfType<SpawnFruits>(); }
std::vector<LaunchMark*> Marks() { return FindObjectsOfType<LaunchMark>(); }

RoundSimSettings FruitPeers(int n, FruitMapSettings s) {
  return MapPeers(n, [s](Object& r) { FruitMap(r, s); });
}

TEST(FruitRainRound, LaunchesComeEveryOneAndAHalfToTwoAndAHalfSecondsOneFruitAtATimeAlsoBeforeTheStart) {
  RoundSim sim(FruitPeers(2, {}));
  sim.StartRound();
  ASSERT_TRUE(sim.RunUntil([&] { return sim.In(0, [] { return Launcher() != nullptr; }); }, 10));
  sim.RunFor(12);  // still the start countdown: nobody has control yet
  for (int i = 0; i < 2; ++i) {
    sim.In(i, [&] {
      std::vector<float> times;
      for (LaunchMark* m : Marks()) times.push_back(m->madeAt);
      std::sort(times.begin(), times.end());
      ASSERT_GE(times.size(), 5u) << "peer " << i;
      for (std::size_t k = 1; k < times.size(); ++k) {
        EXPECT_GE(times[k] - times[k - 1], 1.5f - 0.05f);
        EXPECT_LE(times[k] - times[k - 1], 2.5f + 0.05f);
      }
    });
  }
  EXPECT_EQ(sim.In(0, [] { return Marks().size(); }), sim.In(1, [] { return Marks().size(); }) + 0u)
      << "every launch reaches every peer";
}

TEST(FruitRainRound, TwoFruitsOfOneLaunchNeverShareALaunchPoint) {
  RoundSim sim(FruitPeers(2, {.timeToSpawn = 0.6f, .sameTimeSpawnCount = kPoints + 2}));
  sim.StartRound();
  ASSERT_TRUE(sim.RunUntil([&] { return sim.In(0, [] { return Launcher() != nullptr; }); }, 10));
  sim.RunFor(8);
  for (int i = 0; i < 2; ++i) {
    sim.In(i, [&] {
      std::map<float, std::vector<Vector3>> launches;
      for (LaunchMark* m : Marks()) launches[m->madeAt].push_back(m->at);
      ASSERT_GE(launches.size(), 5u);
      for (const auto& [when, points] : launches) {
        EXPECT_EQ(points.size(), static_cast<std::size_t>(kPoints)) << "one fruit per free point at most";
        std::set<std::tuple<float, float, float>> distinct;
        for (const Vector3& p : points) distinct.insert({p.x, p.y, p.z});
        EXPECT_EQ(distinct.size(), points.size()) << "launch at " << when << " on peer " << i;
      }
    });
  }
}

TEST(FruitRainRound, AFruitKnocksOnlyTheAvatarOfThePeerItHitsAndKillVolumesRemoveFruits) {
  RoundSim sim(FruitPeers(2, {.launching = false}));
  ASSERT_NO_FATAL_FAILURE(StartAndSpawn(sim));
  for (int i = 0; i < 2; ++i) EnableControls(sim, i);
  // Peer 1 stands where a fruit dropped from above lands; peer 0 stands far away.
  const Vector3 spot(3, 0.05f, 3);
  Teleport(sim, 1, spot);
  Teleport(sim, 0, {-4, 0.05f, -4});
  sim.RunFor(0.6);
  for (int i = 0; i < 2; ++i) {
    sim.In(i, [&] {
      // The same fruit on each peer, dropped straight onto peer 1's avatar (or its copy).
      Object& fruit = Object::Create("Dropped");
      fruit.SetPosition(spot + Vector3(0.3f, 2.6f, 0));
      fruit.AddComponent<SphereCollider>().SetRadius(0.4f);
      fruit.AddComponent<Rigidbody>();
      fruit.AddComponent<FruitForce>().force = Vector3(0, -4, 0);
    });
  }
  bool kicked = false;
  sim.RunUntil([&] {
    kicked = sim.In(1, [] { return AvatarSim::LocalAvatar()->GetComponent<WalkerController>()->momentum().y > 3; });
    return kicked;
  }, 1.5);
  EXPECT_TRUE(kicked) << "the owner's peer knocks its avatar up";
  sim.In(1, [] {
    const Vector3 m = AvatarSim::LocalAvatar()->GetComponent<WalkerController>()->momentum();
    EXPECT_LT(m.x, 0) << "away from the fruit";
  });
  sim.In(0, [] {
    EXPECT_EQ(AvatarSim::LocalAvatar()->GetComponent<WalkerController>()->momentum(), vec3::zero)
        << "the fruit hit only a remote copy here: nobody is pushed";
  });
  // Both fruits end up in the kill volume, the avatars stay.
  ASSERT_TRUE(sim.RunUntilAll([](int) { return Object::Find("Dropped") == nullptr; }, 10));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(sim.In(i, [] { return FindObjectsOfType<PlayerNetManager>().size(); }), 2u);
}

TEST(FruitRainRound, LaunchesThatDoNotFitTheMapAreIgnoredWithALogLine) {
  RoundSim sim(FruitPeers(1, {.launching = false}));
  ASSERT_NO_FATAL_FAILURE(StartAndSpawn(sim));
  struct Case {
    ByteArray kinds, points;
    const char* log;
  };
  const std::vector<Case> cases = {
      {{0, 1}, {0}, "2 kinds for 1 launch points"},
      {{0, 0, 0, 0, 0}, {0, 1, 2, 3, 0}, "5 fruits at once from 4 launch points"},
      {{2}, {0}, "fruit kind 2 of 2"},
      {{1, 0}, {3, 4}, "launch point 4 of 4"},
      {ByteArray(256, 0), ByteArray(256, 1), "256 fruits at once"},
  };
  for (const Case& c : cases) {
    sim.In(0, [&] { Launcher()->SpawnFruit(c.kinds, c.points); });
    EXPECT_TRUE(sim.Logged(0, c.log)) << c.log;
  }
  sim.Frame();
  sim.In(0, [] {
    EXPECT_TRUE(Launcher()->LiveFruits().empty());
    EXPECT_TRUE(Marks().empty());
  });
  // An empty launch makes nothing; a good one makes its fruits.
  sim.In(0, [] {
    Launcher()->SpawnFruit({}, {});
    Launcher()->SpawnFruit({1, 0}, {2, 0});
  });
  sim.Frame();
  sim.In(0, [] { EXPECT_EQ(Launcher()->LiveFruits().size(), 2u); });
}

TEST(FruitRainRound, APeerKeepsABoundedNumberOfFruits) {
  RoundSim sim(FruitPeers(1, {.launching = false}));
  ASSERT_NO_FATAL_FAILURE(StartAndSpawn(sim));
  sim.In(0, [] {
    for (std::size_t k = 0; k < SpawnFruits::kMaxLiveFruits; ++k) Launcher()->SpawnFruit({0, 1, 0, 1}, {0, 1, 2, 3});
    EXPECT_EQ(Launcher()->LiveFruits().size(), SpawnFruits::kMaxLiveFruits);
  });
  EXPECT_TRUE(sim.Logged(0, "fruits are still flying"));

  // A master that keeps sending refused launches fills the log only so far.
  auto logged = [&] {
    int n = 0;
    for (const auto& line : sim.peer(0).log().lines()) n += line.text.find("SpawnFruit:") != std::string::npos ? 1 : 0;
    return n;
  };
  sim.In(0, [] {
    for (int k = 0; k < 1000; ++k) Launcher()->SpawnFruit({0}, {9});
  });
  EXPECT_EQ(logged(), SpawnFruits::kLoggedRefusals + 1);
}

}  // namespace
}  // namespace scramble::testing
