// What the local player sees: the overview camera, the avatar camera, the spectator camera, the
// camera's particle effects and the jump dust.

#include "AvatarSim.h"
#include "avatar/CameraParticles.h"
#include "avatar/PlayerCamera.h"
#include "avatar/PlayerParticleEffects.h"
#include "avatar/PreGameCamera.h"
#include "avatar/SpectateCamera.h"
#include "platform/rendering.h"

#include <gmock/gmock.h>

namespace scramble::testing {
namespace {

// --- the overview camera ------------------------------------------------------------------------

class Overview : public ::testing::Test {
 protected:
  Overview() : scope(world) {
    Object& o = Object::Create("Overview");
    o.SetPositionAndRotation({0, 20, -20}, Euler(10, 0, 0));
    camera = &o.AddComponent<PreGameCamera>();
    camera->endPos = {0, 10, -5};
    camera->endRot = {60, 0, 0};
  }
  void Run(float seconds) {
    // The margin absorbs float error in the running sum: ten additions of 0.01 can land just under
    // 0.1, and without it Run(0.1f) could take an eleventh step. That would matter, since a flight
    // phase lasts only about ten steps.
    for (float t = 0; t < seconds - 1e-4f; t += 0.01f) world.Step(0.01f);
  }
  // Members initialise in declaration order and scope is built from world, so world has to stay
  // first; it is then also destroyed after the scope.
  World world;
  World::Scope scope;
  PreGameCamera* camera;
};

TEST_F(Overview, WaitsASecondThenFliesEachPhaseInATenthOfASecond) {
  // The times add up over the test: 0.95 s is still inside the one-second wait, 1.05 s is in the
  // first phase, 1.11 s just after it, and 1.31 s past the end of the second. Changing one Run
  // shifts every check after it.
  Run(0.95f);
  EXPECT_TRUE(Approximately(camera->object().position(), {0, 20, -20}, 1e-4f));
  Run(0.1f);  // half-way through the first phase
  EXPECT_FALSE(camera->showPlayers);
  const Vector3 mid = camera->object().position();
  // The flight goes from y 20 to y 10. Bounds half a unit inside both ends prove it is under way
  // without fixing its easing curve.
  EXPECT_GT(mid.y, 10.5f);
  EXPECT_LT(mid.y, 19.5f);
  Run(0.06f);
  EXPECT_TRUE(camera->showPlayers);
  // endRot asks for a pitch of 60 degrees, yet the camera is level here: the switch to the second
  // phase drops that rotation. The next test, without the phase, keeps the 60 degrees.
  EXPECT_TRUE(SameRotation(camera->object().rotation(), IdentityRotation(), 1e-4f));
  Run(0.2f);
  EXPECT_TRUE(Approximately(camera->object().position(), camera->secondPhase_EndPos, 1e-4f));
  Run(1);
  EXPECT_TRUE(Approximately(camera->object().position(), camera->secondPhase_EndPos, 1e-4f))
      << "it rests at the end";
}

TEST_F(Overview, WithoutASecondPhaseRestsAtTheEndPose) {
  camera->secondPhase = false;
  Run(2);
  EXPECT_FALSE(camera->showPlayers);
  EXPECT_TRUE(Approximately(camera->object().position(), camera->endPos, 1e-4f));
  EXPECT_TRUE(SameRotation(camera->object().rotation(), Euler(camera->endRot), 1e-4f));
}

// --- the avatar camera and its particles -------------------------------------------------------

Camera* AvatarCamera() {
  // Searching by PlayerCamera picks the avatar's camera even when the world holds others. The
  // result is null on a peer without a local avatar, and the callers below dereference it
  // unchecked, so they need one.
  PlayerCamera* pc = FindObjectOfType<PlayerCamera>();
  return pc ? pc->GetComponent<Camera>() : nullptr;
}

TEST(AvatarCamera, IsOnlyOnTheLocalAvatarAndSwitchesOnAfterTenSecondsOrWithTheControls) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  for (int i = 0; i < 2; ++i) {
    sim.In(i, [&] {
      // StartRound has waited until each peer holds both avatars, so a count of one means that the
      // remote copy carries no PlayerCamera.
      EXPECT_EQ(FindObjectsOfType<PlayerCamera>().size(), 1u) << "peer " << i;
      EXPECT_TRUE(FindObjectOfType<PlayerCamera>()->object().IsChildOf(*AvatarSim::LocalAvatar()));
      EXPECT_FALSE(AvatarCamera()->isDrawing());
    });
  }
  sim.EnableControls(1);
  sim.Frame();
  EXPECT_TRUE(sim.In(1, [] { return AvatarCamera()->isDrawing(); }));
  EXPECT_FALSE(sim.In(0, [] { return AvatarCamera()->isDrawing(); }));
  sim.RunFor(10);
  EXPECT_TRUE(sim.In(0, [] { return AvatarCamera()->isDrawing(); }));
}

TEST(CameraParticlesOfTheLocalAvatar, AreTheOnesTheWinnerScreenPlays) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  sim.In(0, [] {
    CameraParticles* registered = CameraParticles::camParticles.get().get();
    ASSERT_NE(registered, nullptr);
    EXPECT_TRUE(registered->object().IsChildOf(*AvatarSim::LocalAvatar()));
    ASSERT_EQ(registered->particleSystems.size(), 2u);
    ParticleSystem* win = registered->particleSystems[0].get();
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->object().name(), "WinEffect");
    InGameUI::WinUI();
    EXPECT_EQ(win->playCount(), 1);
    // Ids outside the list play nothing.
    CameraParticles::ShowParticles(2);
    CameraParticles::ShowParticles(-1);
    // The list has two entries, so 2 is one past its end and -1 one before its start. Clamping or
    // wrapping either id would have raised one of these counts.
    EXPECT_EQ(registered->particleSystems[1]->playCount(), 0);
    EXPECT_EQ(win->playCount(), 1);
  });
}

TEST(CameraParticlesOfTheLocalAvatar, WithoutALocalAvatarNothingPlays) {
  AvatarSim sim({.players = 2, .eliminated = {1}});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  sim.In(1, [] {
    // Peer 1 does hold a copy of peer 0's avatar, so this also shows that a remote copy does not
    // register its particles.
    EXPECT_FALSE(CameraParticles::camParticles.get());
    CameraParticles::ShowParticles(0);  // no instance: nothing happens
  });
}

// --- the spectator camera -------------------------------------------------------------------------

std::string SpectatorText() {
  // The marker keeps a missing text object apart from an empty line, which tests below expect
  // while nobody is being watched.
  Object* o = Object::Find("SpectatorUIText");
  return o ? o->GetComponent<Text>()->text : "<none>";
}
bool SpectatorButtonsShown() {
  // The row starts switched off, so it is reached through its active parent. SpecBtns itself is
  // not checked for null: the round scene must be loaded.
  Object* row = Object::Find("SpecBtns")->FindChild("Buttons");
  return row && row->activeInHierarchy();
}

TEST(Spectating, APlayerWhoStartsEliminatedFollowsTheOthersAndCyclesThroughThem) {
  AvatarSim sim({.players = 3, .eliminated = {2}});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  std::vector<std::string> seen;
  sim.In(2, [&] {
    EXPECT_EQ(AvatarSim::LocalAvatar(), nullptr);
    SpectateCamera* spectator = FindObjectOfType<SpectateCamera>();
    ASSERT_NE(spectator, nullptr);
    EXPECT_EQ(spectator->object().parent(), nullptr);
    EXPECT_TRUE(SpectatorButtonsShown());
    seen.push_back(SpectatorText());
  });
  // It closes in on the watched avatar, 2.14 above it.
  sim.RunFor(2);
  sim.In(2, [&] {
    SpectateCamera* spectator = FindObjectOfType<SpectateCamera>();
    Object* watched = spectator->players().at(spectator->current).get();
    ASSERT_NE(watched, nullptr);
    EXPECT_LT(Distance(spectator->object().position(), watched->position() + Vector3(0, 2.14f, 0)),
              0.05f);
  });
  // With two avatars to watch, the first text plus three presses give four entries; the last two
  // can repeat the first two only if the selection wraps round.
  for (int press = 0; press < 3; ++press) {
    sim.In(2, [] { FindObjectOfType<InGameUI>()->SpectateNext(); });
    sim.Frame();
    seen.push_back(sim.In(2, SpectatorText));
  }
  const std::string a = "SPECTATING: " + AvatarSim::Nickname(0);
  const std::string b = "SPECTATING: " + AvatarSim::Nickname(1);
  EXPECT_THAT(seen, ::testing::AnyOf(::testing::ElementsAre(a, b, a, b), ::testing::ElementsAre(b, a, b, a)));
}

TEST(Spectating, AfterAFatalFallTheRigWaitsThenFollowsTheRemainingPlayers) {
  AvatarSim sim({.players = 2, .oneLife = true});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  sim.In(0, [] { EXPECT_EQ(SpectatorText(), ""); });
  sim.Teleport(0, {3, course::kDeathHeight - 0.5f, 3});
  sim.RunFor(0.5);
  sim.In(0, [&] {
    EXPECT_EQ(AvatarSim::AvatarOf(sim.player(0)), nullptr);
    // The rig was a child of the avatar. Finding it at the root, with the avatar gone, shows it
    // was detached before the avatar was destroyed.
    Object* rig = Object::Find("/CameraRig");
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(SpectatorText(), "") << "still waiting";
    EXPECT_FALSE(SpectatorButtonsShown());
    EXPECT_LT(rig->position().y, 0) << "it waits where the avatar fell";
  });
  // At 0.5 s after the fall the rig was still waiting; at 3.9 s the wait must be over.
  sim.RunFor(3.4);
  sim.In(0, [&] {
    EXPECT_EQ(SpectatorText(), "SPECTATING: " + AvatarSim::Nickname(1));
    // The line names a player: tags in a nickname show as typed.
    EXPECT_FALSE(Object::Find("SpectatorUIText")->GetComponent<Text>()->richText);
    EXPECT_TRUE(SpectatorButtonsShown());
    // The fallen avatar is gone from the round's list as well.
    for (const Ref<Object>& a : AvatarSim::Rules()->playersGO) EXPECT_TRUE(a);
    EXPECT_EQ(AvatarSim::Rules()->playersGO.size(), 1u);
  });
}

TEST(Spectating, ARigThatFellFarBelowTheCourseWaitsAtItsFallbackPose) {
  AvatarSim sim({.players = 2, .oneLife = true});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  const Vector3 rigStart = sim.In(0, [] { return AvatarSim::LocalAvatar()->FindChild("CameraRig")->position(); });
  sim.Teleport(0, {3, -40, 3});
  sim.RunFor(0.5);
  sim.In(0, [&] {
    Object* rig = Object::Find("/CameraRig");
    ASSERT_NE(rig, nullptr);
    // The start position was read while the rig still hung on the avatar; ending within 0.1 of it
    // means the rig did not stay down near y -40.
    EXPECT_LT(Distance(rig->position(), rigStart), 0.1f);
  });
}

TEST(Spectating, AFrozenEliminatedAvatarKeepsItsRigAndNeverStartsSpectating) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  sim.In(0, [] { AvatarSim::LocalAvatar()->GetComponent<PlayerDeathHandler>()->Eliminated(false); });
  // Longer than the 3.9 s by which the rig of a fallen avatar has begun to spectate, so a wait
  // started by mistake would have run out.
  sim.RunFor(5);
  sim.In(0, [&] {
    EXPECT_EQ(SpectatorText(), "");
    EXPECT_NE(AvatarSim::AvatarOf(sim.player(0))->FindChild("CameraRig"), nullptr);
  });
}

// --- jump dust ------------------------------------------------------------------------------------

int CountNamed(const std::string& name) {
  int n = 0;
  for (ParticleSystem* p : FindObjectsOfType<ParticleSystem>()) n += p->object().name() == name ? 1 : 0;
  return n;
}

TEST(JumpDust, TheOwnerReusesTwoPuffsAndRemotePeersMakeOneThatGoesAwayPerJump) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  EXPECT_EQ(sim.In(0, [] { return CountNamed("JumpDust"); }), 2) << "two puffs of its own avatar";
  sim.EnableControls(0);
  std::vector<int> remote;
  for (int jump = 0; jump < 3; ++jump) {
    sim.InputOf(0).Tap(KeyCode::Space);
    sim.RunFor(0.3);
    // Each jump is sampled 0.3 s in, while its puff lives, and the next starts 1.7 s later. A puff
    // that outlived that gap would make a later sample 2.
    remote.push_back(sim.In(1, [] { return CountNamed("JumpDustRemote"); }));
    sim.RunFor(1.7);
  }
  EXPECT_EQ(sim.In(0, [] { return CountNamed("JumpDust"); }), 2);
  EXPECT_EQ(sim.In(0, [] { return CountNamed("JumpDustRemote"); }), 0);
  EXPECT_THAT(remote, ::testing::ElementsAre(1, 1, 1));
  EXPECT_EQ(sim.In(1, [] { return CountNamed("JumpDustRemote"); }), 0) << "remote puffs remove themselves";
  sim.In(0, [&] {
    auto* dust = AvatarSim::LocalAvatar()->GetComponent<PlayerParticleEffects>();
    ASSERT_EQ(dust->pool.size(), 2u);
    // Three jumps: the pool cursor went 1, 0, 1.
    EXPECT_EQ(dust->pool[1]->GetComponent<ParticleSystem>()->playCount(), 2);
    EXPECT_EQ(dust->pool[0]->GetComponent<ParticleSystem>()->playCount(), 1);
  });
}

}  // namespace
}  // namespace scramble::testing
