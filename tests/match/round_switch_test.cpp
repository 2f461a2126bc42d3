// The switch from the round to its results on every peer.

#include "AvatarProbe.h"
#include "RoundSim.h"

#include <gtest/gtest.h>

namespace scramble::testing {
namespace {

// Brings two peers to the start countdown, sends the same scene switch twice and counts in each
// world how often the results scene becomes active. The counters have to be in place before the
// switch is sent, because they see only changes that follow their Awake.
bool CountdownOnAll(RoundSim& sim) {
  return sim.RunUntilAll([](int) { return CountdownShown(); }, 40);
}

// Counts the loads of one scene in a world, from an object that outlives every scene.
class SceneLoadCounter : public Component {
 public:
  // Assigned after AddComponent returns; the listener reads it at each scene change, so that is
  // early enough.
  std::string scene;
  int loads = 0;
  void Awake() override {
    SceneManager::AddActiveSceneChangedListener(*this, [this](const Scene&, const Scene& next) {
      if (next.name == scene) ++loads;
    });
  }
};

SceneLoadCounter& CountLoads(RoundSim& sim, int i, std::string scene) {
  return sim.In(i, [&]() -> SceneLoadCounter& {
    Object& o = Object::Create("SceneLoadCounter");
    // Without this the counted load would destroy the counter, and the pointers the test holds
    // would dangle.
    KeepAcrossLoads(&o);
    auto& counter = o.AddComponent<SceneLoadCounter>();
    counter.scene = std::move(scene);
    return counter;
  });
}

TEST(RoundLoading, EliminatedSceneDeliveredTwiceLoadsTheResultsOnce) {
  RoundSim sim(Peers(2));
  sim.StartRound();
  ASSERT_TRUE(CountdownOnAll(sim));
  std::vector<SceneLoadCounter*> counters = {&CountLoads(sim, 0, "Eliminated"),
                                             &CountLoads(sim, 1, "Eliminated")};
  sim.In(0, [] {
    // AllViaServer sends the call back to its sender through the server too, so both peers receive
    // it twice.
    RoundView()->pView->RPC("EliminatedScene", RpcTarget::AllViaServer);
    RoundView()->pView->RPC("EliminatedScene", RpcTarget::AllViaServer);
  });
  sim.RunFor(1);
  for (int i : {0, 1}) {
    EXPECT_EQ(counters[i]->loads, 1) << "peer " << i;
    EXPECT_EQ(sim.activeScene(i), "Eliminated") << "peer " << i;
    EXPECT_TRUE(sim.In(i, [] { return AvatarOwners().empty(); })) << "peer " << i;
  }
}

}  // namespace
}  // namespace scramble::testing
