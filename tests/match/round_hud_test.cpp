// The round HUD: the pre-round panel, the start countdown and the hand-over of control, and the
// checkpoint alert, on peers of a real round.

#include "avatar/Checkpoint.h"
#include "match/AlertInGame.h"
#include "match/PreGameUI.h"
#include "platform/animation.h"
#include "platform/movement.h"
#include "AvatarProbe.h"
#include "RoundSim.h"

#include <gtest/gtest.h>

namespace scramble::testing {
namespace {

// Plays a round on simulated peers up to one HUD moment, then reads the result from inside a
// peer's world with sim.In, where InGameUI::instance and LocalAvatar() mean that peer's own
// objects. Players and spectators share the countdown but differ in what follows it, so both sides
// are checked. The last case needs no round at all and calls the static HUD functions in a bare
// world.
TEST(RoundHud, TheCountdownHandsControlToPlayersButNotToSpectators) {
  RoundSim sim(Peers(2).Eliminated({1}));
  sim.StartRound();
  ASSERT_TRUE(sim.RunUntilAll([](int) { return CountdownShown(); }, 30));
  sim.In(0, [] {
    InGameUI* hud = InGameUI::instance.get().get();
    EXPECT_FALSE(Shown(hud->preCountdownUI));
    auto* net = LocalAvatar()->GetComponent<PlayerNetManager>();
    EXPECT_TRUE(net->IsInvoking("EnableControls"));
  });
  sim.In(1, [] {
    EXPECT_FALSE(Shown(InGameUI::instance.get()->preCountdownUI));
    for (PlayerNetManager* avatar : FindObjectsOfType<PlayerNetManager>()) {
      EXPECT_FALSE(avatar->IsInvoking("EnableControls")) << "a spectator hands nothing over";
    }
  });
  // The hand-over is a delayed call, pending until it fires. It is still pending 2.9 s after the
  // countdown was seen and gone at 3.1 s, which puts it about 3 s in.
  sim.RunFor(2.9);
  sim.In(0, [] { EXPECT_TRUE(LocalAvatar()->GetComponent<PlayerNetManager>()->IsInvoking("EnableControls")); });
  sim.RunFor(0.2);
  sim.In(0, [] { EXPECT_FALSE(LocalAvatar()->GetComponent<PlayerNetManager>()->IsInvoking("EnableControls")); });
}

TEST(RoundHud, PassingACheckpointShowsTheAlert) {
  RoundSim sim(Peers(1));
  sim.StartRound();
  ASSERT_TRUE(sim.RunUntilAll([](int) { return LocalAvatar() != nullptr; }, 15));
  sim.In(0, [] {
    Checkpoint* checkpoint = FindObjectOfType<Checkpoint>();
    ASSERT_NE(checkpoint, nullptr);
    LocalAvatar()->SetPosition(checkpoint->object().position());
  });
  sim.RunFor(0.3);
  sim.In(0, [] {
    AlertInGame* alert = AlertInGame::instance.get().get();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(Shown(alert->checkpointGO));
    // The avatar stays at the checkpoint for the whole 0.3 s, so an alert triggered again on each
    // step would count more than 1.
    EXPECT_EQ(alert->checkpointGO->GetComponent<Animator>()->TriggerCount("show"), 1);
  });
}

TEST(RoundHud, WinnerAndEliminatedScreensWithoutAHudDoNothing) {
  // No scene is loaded here, so these calls find no HUD object to work on.
  World world;
  World::Scope scope(world);
  InGameUI::EliminatedUI();
  InGameUI::WinUI();
  AlertInGame::CheckpointUI();
  EXPECT_EQ(world.log().CountLevel(LogLevel::Error), 0);
}

}  // namespace
}  // namespace scramble::testing
