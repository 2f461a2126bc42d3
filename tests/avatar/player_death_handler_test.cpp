// Falls, respawns, checkpoints, the finish line and elimination of the avatar, on every peer.

#include "AvatarSim.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace scramble::testing {
namespace {

// A null avatar gives a null handler. LocalAvatar() turns null once the player is eliminated, so a
// caller that uses the result without a check must still have a live avatar.
PlayerDeathHandler* DeathOf(Object* avatar) {
  return avatar ? avatar->GetComponent<PlayerDeathHandler>() : nullptr;
}

// The spawn position is read before the fall, so the avatar is compared with the value its handler
// held when it went over the edge, whatever the respawn does to that field afterwards.
TEST(Falls, AFallBelowTheDeathHeightRespawnsAtTheNextSpawnPositionOnEveryPeer) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  const Vector3 spawn = sim.In(0, [] { return DeathOf(AvatarSim::LocalAvatar())->nextSpawnPos; });
  // Off the edge of the floor: it falls the whole way down.
  sim.Teleport(0, {25, 0, 0});
  // Long enough for the drop to the death height, the respawn and the landing: the check below
  // wants the avatar standing on the ground, not merely placed above it.
  sim.RunFor(2.5);
  sim.In(0, [&] {
    Object* avatar = AvatarSim::LocalAvatar();
    // A failed ASSERT leaves just this lambda, not the test, so the check on peer 1 below still
    // runs.
    ASSERT_NE(avatar, nullptr);
    // Back where it started and standing there: the fall's speed did not carry it through.
    EXPECT_LT(Distance(avatar->position(), spawn), 0.2f);
    EXPECT_TRUE(avatar->GetComponent<WalkerController>()->isGrounded());
    EXPECT_FALSE(AvatarSim::ElimOf(Room::LocalPlayer()));
  });
  sim.In(1, [&] { EXPECT_LT(Distance(AvatarSim::AvatarOf(sim.player(0))->position(), spawn), 0.2f); });
}

// The owner sends the respawn call itself here, with no fall, so what is tested is how the
// receiving peer treats it. The copy belongs to peer 1's world and has to be used inside sim.In(1,
// ...).
TEST(Falls, ARemoteCopyAppearsAtTheRespawnPointAtOnce) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  Object* copy = sim.Avatar(1, 0);
  const Vector3 respawn{5, 0.05f, -5};
  sim.In(0, [&] {
    DeathOf(AvatarSim::LocalAvatar())
        ->pView->RPC("RPCPos", RpcTarget::All, {Value(respawn)});
  });
  ASSERT_TRUE(sim.RunUntil([&] { return sim.In(1, [&] { return Distance(copy->position(), respawn) < 1e-4f; }); }, 2));
  sim.In(1, [&] {
    auto* net = copy->GetComponent<PlayerNetManager>();
    // The pose the copy is smoothed towards has to move along with the copy. Were the old target
    // kept, the smoothing would draw the copy back to where the avatar fell.
    EXPECT_EQ(net->desiredPos, respawn);
    EXPECT_TRUE(SameRotation(net->desiredRot, IdentityRotation()));
  });
}

struct FallHeight {
  const char* what;
  float belowDeathHeight;  // how far under the death height the avatar is held
  bool respawns;
};

class FallCheck : public ::testing::TestWithParam<FallHeight> {};

// The avatar is held at x 0, z 0 and its respawn point is at x 3, z 3, at least 4.2 away at any
// height. Being within 1e-3 of that point therefore means it respawned, and a case that should not
// respawn cannot match by chance.
TEST_P(FallCheck, OnlyHeightsStrictlyBelowTheDeathHeightCount) {
  AvatarSim sim({.players = 1});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  sim.In(0, [&] {
    Object* avatar = AvatarSim::LocalAvatar();
    // Held still by hand: a kinematic body without its walker keeps exactly this height.
    avatar->GetComponent<WalkerController>()->SetEnabled(false);
    avatar->GetComponent<Rigidbody>()->SetKinematic(true);
    auto* death = DeathOf(avatar);
    death->nextSpawnPos = {3, 0.05f, 3};
    avatar->SetPosition({0, death->minY - GetParam().belowDeathHeight, 0});
  });
  sim.RunFor(0.2);
  sim.In(0, [&] {
    const Vector3 at = AvatarSim::LocalAvatar()->position();
    EXPECT_EQ(Distance(at, {3, 0.05f, 3}) < 1e-3f, GetParam().respawns) << "at y " << at.y;
  });
}

// Subtracting 0 leaves minY unchanged to the last bit, so the first case tells a strict comparison
// from one that includes the death height itself.
INSTANTIATE_TEST_SUITE_P(Cases, FallCheck,
                         ::testing::Values(FallHeight{"AtTheDeathHeight", 0, false},
                                           FallHeight{"JustBelow", 0.01f, true},
                                           FallHeight{"FarBelow", 50, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// With oneLife set, the same fall that brought a respawn in the tests above takes the avatar off
// both peers instead, while the elimination stays on record for its player.
TEST(Falls, OnAOneLifeMapAFallEliminatesTheAvatarOnEveryPeerAndLeavesTheCameraRig) {
  AvatarSim sim({.players = 2, .oneLife = true});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  const int placesBefore = sim.In(0, [] { return AvatarSim::Rules()->playersToQualify; });
  ASSERT_GT(placesBefore, 0);
  // Half a unit under the death height, so the handler can act at once and the second that follows
  // is left for the news to reach the other peer.
  const Vector3 lastPlace{4, course::kDeathHeight - 0.5f, 4};
  sim.Teleport(0, lastPlace);
  sim.RunFor(1);
  // The handle is what identifies the player from here on, since the avatar itself is gone by the
  // time the peers are asked.
  const PlayerHandle faller = sim.player(0);
  for (int i = 0; i < 2; ++i) {
    sim.In(i, [&] {
      EXPECT_EQ(AvatarSim::AvatarOf(faller), nullptr) << "peer " << i;
      EXPECT_TRUE(AvatarSim::ElimOf(faller)) << "peer " << i;
    });
  }
  sim.In(0, [&] {
    EXPECT_TRUE(AvatarSim::EliminatedShown());
    EXPECT_EQ(AvatarSim::LocalAvatar(), nullptr);
    Object* rig = Object::Find("/CameraRig");
    ASSERT_NE(rig, nullptr) << "the camera rig went with the avatar";
    // The rig must be a root object by now: still attached to the avatar, it would have been
    // removed together with it.
    EXPECT_EQ(rig->parent(), nullptr);
  });
  sim.In(1, [&] {
    // The elimination screen belongs to the peer whose player fell; the other player's round goes
    // on.
    EXPECT_FALSE(AvatarSim::EliminatedShown());
    EXPECT_NE(AvatarSim::LocalAvatar(), nullptr);
  });
}

TEST(Checkpoints, TheLocalAvatarRespawnsAtTheLastCheckpointItPassed) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  // Read before the gate is passed, because Object::Find no longer finds the gate once it is
  // switched off, as the check below shows. Peer 1's spawn is likewise noted first, to prove later
  // that it did not change.
  const Vector3 gate = sim.In(0, [] { return Object::Find("CheckpointGate/Trigger")->position(); });
  const Vector3 peer1Spawn = sim.In(1, [] { return DeathOf(AvatarSim::LocalAvatar())->nextSpawnPos; });
  sim.Teleport(0, {2, 0.05f, course::kCheckpointZ});
  sim.RunFor(1);
  sim.In(0, [&] {
    // The new spawn is the trigger's own position, not the place where the avatar crossed it.
    EXPECT_EQ(DeathOf(AvatarSim::LocalAvatar())->nextSpawnPos, gate);
    EXPECT_EQ(Object::Find("CheckpointGate"), nullptr) << "a passed checkpoint is switched off";
    AlertInGame* alert = AlertInGame::instance.get().get();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->checkpointGO->activeInHierarchy());
    // The avatar had a whole second around the gate, yet the alert was triggered once: one passage
    // gives one alert.
    EXPECT_EQ(alert->checkpointGO->GetComponent<Animator>()->TriggerCount("show"), 1);
  });
  // Peer 0's remote copy went through peer 1's checkpoint too: nothing changed there.
  sim.In(1, [&] {
    EXPECT_NE(Object::Find("CheckpointGate"), nullptr);
    EXPECT_EQ(DeathOf(AvatarSim::LocalAvatar())->nextSpawnPos, peer1Spawn);
    EXPECT_FALSE(AlertInGame::instance.get()->checkpointGO->activeInHierarchy());
  });
  sim.Teleport(0, {0, course::kDeathHeight - 5, 0});
  sim.RunFor(1);
  sim.In(0, [&] {
    Object* avatar = AvatarSim::LocalAvatar();
    // Height is projected away because the avatar drops from the trigger's position to the floor
    // after respawning. What must match is the place on the ground plan.
    EXPECT_LT(Distance(ProjectOnPlane(avatar->position() - gate, vec3::up), vec3::zero), 0.2f);
  });
}

// --- the finish line ------------------------------------------------------------------------

struct Finish {
  // Players who finish together and the places open to them. The cases below have fewer places
  // than players, so at least one finisher is left out.
  int players;
  int places;
};

class SimultaneousFinish : public ::testing::TestWithParam<Finish> {};

// With latency and jitter the order in which the server gets the announcements is not known
// beforehand. The test therefore fixes how many qualify, takes from peer 0 who they are, and holds
// the other peers to the same split.
TEST_P(SimultaneousFinish, TheFirstFinishersInTheServersOrderQualifyOnEveryPeer) {
  const Finish f = GetParam();
  net::LinkSettings link;
  link.latency = 0.04;
  link.jitter = 0.02;
  AvatarSim sim({.players = f.players, .link = link});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  // Each peer keeps its own count of places, so the number has to be set on all of them before
  // anyone finishes.
  for (int i = 0; i < f.players; ++i) {
    sim.In(i, [&] {
      AvatarSim::Rules()->playersToQualify = f.places;
      AvatarSim::Rules()->totalToQualify = f.places;
    });
  }
  // Every player crosses the line in the same frame.
  for (int i = 0; i < f.players; ++i) sim.Teleport(i, {i * 2.0f, 0.05f, course::kFinishZ});
  sim.RunFor(3);

  std::vector<PlayerHandle> qualified, eliminated;
  for (int i = 0; i < f.players; ++i) {
    (sim.In(0, [&] { return AvatarSim::ElimOf(sim.player(i)); }) ? eliminated : qualified)
        .push_back(sim.player(i));
  }
  EXPECT_EQ(static_cast<int>(qualified.size()), f.places);
  for (int on = 0; on < f.players; ++on) {
    sim.In(on, [&] {
      SCOPED_TRACE("peer " + std::to_string(on));
      // Every finish counts once on every peer, except that an owner who finds no place left
      // takes none on its own peer.
      const bool lateHere = std::count(eliminated.begin(), eliminated.end(), Room::LocalPlayer()) > 0;
      // The count may go below zero. With 3 players and 1 place, a peer whose player qualified
      // ends at 1 - 3 = -2, and one whose player came too late ends at -1, because it did not
      // count its own finish.
      EXPECT_EQ(AvatarSim::Rules()->playersToQualify, f.places - f.players + (lateHere ? 1 : 0));
      for (PlayerHandle p : qualified) {
        EXPECT_FALSE(AvatarSim::ElimOf(p));
        EXPECT_EQ(AvatarSim::AvatarOf(p), nullptr) << "a qualified avatar leaves the course";
      }
      for (PlayerHandle p : eliminated) {
        EXPECT_TRUE(AvatarSim::ElimOf(p));
        EXPECT_NE(AvatarSim::AvatarOf(p), nullptr) << "an eliminated finisher stays, frozen";
      }
      const bool won = std::count(qualified.begin(), qualified.end(), Room::LocalPlayer()) > 0;
      EXPECT_EQ(AvatarSim::WinnerShown(), won);
      EXPECT_EQ(AvatarSim::EliminatedShown(), !won);
      if (!won) {
        EXPECT_FALSE(AvatarSim::AvatarOf(Room::LocalPlayer())->GetComponent<PlayerInput>()->useInput);
      }
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SimultaneousFinish,
                         ::testing::Values(Finish{2, 1}, Finish{3, 1}, Finish{3, 2}, Finish{4, 3}),
                         [](const auto& info) {
                           // Builds names such as 3PlayersFor1Places; GoogleTest wants parameter
                           // names unique and made of letters, digits and underscores.
                           return std::to_string(info.param.players) + "PlayersFor" +
                                  std::to_string(info.param.places) + "Places";
                         });

TEST(FinishLine, AnAvatarThatAnnouncesItsFinishTwiceTakesOnePlaceOnEveryPeer) {
  AvatarSim sim({.players = 3});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  for (int i = 0; i < 3; ++i) sim.In(i, [] { AvatarSim::Rules()->playersToQualify = 2; });
  // A faulty or modified client sends the announcement twice before the first comes back.
  sim.In(1, [] {
    NetView* view = AvatarSim::LocalAvatar()->GetComponent<NetView>();
    view->RPC("RPCFinishRace", RpcTarget::AllViaServer);
    view->RPC("RPCFinishRace", RpcTarget::AllViaServer);
  });
  sim.RunFor(1);
  for (int i = 0; i < 3; ++i) {
    // Two places less one finish leaves 1. Had the repeated announcement counted as well, this
    // would be 0 and player 2 below would be eliminated on crossing the line.
    EXPECT_EQ(sim.In(i, [] { return AvatarSim::Rules()->playersToQualify; }), 1) << "peer " << i;
  }
  // The other place is still there for the next finisher.
  sim.Teleport(2, {0, 0.05f, course::kFinishZ});
  sim.RunFor(1);
  for (int i = 0; i < 3; ++i) {
    sim.In(i, [&] {
      EXPECT_FALSE(AvatarSim::ElimOf(sim.player(2))) << "peer " << i;
      EXPECT_EQ(AvatarSim::AvatarOf(sim.player(2)), nullptr) << "peer " << i;
    });
  }
}

// The handlers are called directly on peer 0, one after the other, which fixes the order and
// leaves no time for player 2's own peer to report its elimination.
TEST(FinishLine, AFinishAfterTheLastPlaceIsOutInTheResultsEvenBeforeTheFinishersOwnEliminationArrives) {
  AvatarSim sim({.players = 3});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  // On peer 0, as the server relays them: player 1 takes the one place, then player 2 finishes
  // too. Player 2's own peer lags: its "elim" has not come when the results settle who is out.
  const PlayerHandle first = sim.player(1), late = sim.player(2);
  sim.In(0, [&] {
    GameModeHandler* rules = AvatarSim::Rules();
    rules->playersToQualify = 1;
    // The sender in the CallInfo has to be the avatar's owner, as a finish announced by another
    // player is refused.
    DeathOf(AvatarSim::AvatarOf(first))->RPCFinishRace(CallInfo{first, 0});
    DeathOf(AvatarSim::AvatarOf(late))->RPCFinishRace(CallInfo{late, 0});
    ASSERT_FALSE(AvatarSim::ElimOf(late)) << "its own elimination is still on its way";
    // Settling has to work out from the finishes counted on this peer that the second one found no
    // place, since ElimOf still says otherwise for that player.
    rules->SettleOutcome();
    int records = 0;
    for (const Character& c : rules->characters) {
      if (c.player == late) {
        EXPECT_TRUE(c.elim()) << "finished with no place left";
      }
      if (c.player == first) {
        EXPECT_FALSE(c.elim()) << "took the place";
      }
      records += c.player == late || c.player == first;
    }
    // Guards the loop above: if either player had no record, its check would be skipped unnoticed.
    // One match for each of the two players gives 2.
    EXPECT_EQ(records, 2);
  });
}

// RaceFinish is sent to peer 1's copy of player 0's avatar. Announcing a finish is up to the
// owner, so the count of places still equals its starting total on both peers and the avatar
// stays.
TEST(FinishLine, RaceFinishOnARemoteCopyAnnouncesNothing) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  sim.In(1, [&] { AvatarSim::AvatarOf(sim.player(0))->SendMessage("RaceFinish"); });
  sim.RunFor(1);
  for (int i = 0; i < 2; ++i) {
    sim.In(i, [&] {
      EXPECT_EQ(AvatarSim::Rules()->playersToQualify, AvatarSim::Rules()->totalToQualify);
      EXPECT_NE(AvatarSim::AvatarOf(sim.player(0)), nullptr);
    });
  }
}

TEST(AvatarRpcs, CallsFromAPlayerWhoDoesNotOwnTheAvatarAreRefused) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  const PlayerHandle intruder = sim.player(1);
  sim.In(0, [&] {
    auto* death = DeathOf(AvatarSim::LocalAvatar());
    const Vector3 before = death->object().position();
    const int places = AvatarSim::Rules()->playersToQualify;
    // The position is an ordinary one inside the world, so the sender is the one ground for
    // refusing it.
    death->RPCPos({0, 50, 0}, CallInfo{intruder, 0});
    death->RPCFinishRace(CallInfo{intruder, 0});
    EXPECT_EQ(death->object().position(), before);
    EXPECT_EQ(AvatarSim::Rules()->playersToQualify, places);
    EXPECT_FALSE(death->finishCounted());
    EXPECT_TRUE(World::Current().log().Contains(LogLevel::Error, "who does not own it"));
  });
}

struct BadRespawn {
  const char* what;
  Vector3 position;
};

class RespawnRefused : public ::testing::TestWithParam<BadRespawn> {};

// The owner is named as the sender, so the call passes the ownership check and is judged on its
// position alone.
TEST_P(RespawnRefused, ARespawnPositionOutsideTheWorldLeavesTheCopyWhereItIs) {
  // The wire refuses non-numbers too; the receiver does not count on it. Huge finite numbers
  // pass the wire, and would have the copy's smoothing overflow.
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  const PlayerHandle owner = sim.player(0);
  Object* copy = sim.Avatar(1, 0);
  const Vector3 before = sim.In(1, [&] { return copy->position(); });
  sim.In(1, [&] {
    DeathOf(copy)->RPCPos(GetParam().position, CallInfo{owner, 0});
    EXPECT_EQ(copy->position(), before);
    EXPECT_NE(copy->GetComponent<PlayerNetManager>()->desiredPos, GetParam().position);
    EXPECT_TRUE(World::Current().log().Contains(LogLevel::Error, "outside the world"));
  });
  // Gives the smoothing time to act: a bad target that had been stored would carry the copy away
  // during this half second.
  sim.RunFor(0.5);
  sim.In(1, [&] { EXPECT_LT(Distance(copy->position(), before), 0.1f); });
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
// 3e38 is still finite, as a float reaches about 3.4e38, but the difference between 3e38 and
// -3e38, or the square of either, overflows to infinity.
INSTANTIATE_TEST_SUITE_P(Cases, RespawnRefused,
                         ::testing::Values(BadRespawn{"NotANumber", {kNaN, 0, 0}},
                                           BadRespawn{"EndsOfTheFloatRange", {3e38f, -3e38f, 3e38f}},
                                           BadRespawn{"JustBeyondTheWorld", {0, 10001, 0}}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Falls, TheOwnerIsBackAtItsRespawnPointInTheFrameItFell) {
  // "RPCPos" runs on the owner before it goes out: a respawn through the server would leave the
  // avatar below the death height for a round trip, falling further, on its own screen.
  AvatarSim sim({.players = 2, .link = {0.05, 0, 0, 0}});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  const Vector3 respawn{3, 0.05f, 3};
  sim.In(0, [&] {
    Object* avatar = AvatarSim::LocalAvatar();
    avatar->GetComponent<WalkerController>()->SetEnabled(false);
    avatar->GetComponent<Rigidbody>()->SetKinematic(true);
    auto* death = DeathOf(avatar);
    death->nextSpawnPos = respawn;
    avatar->SetPosition({0, death->minY - 1, 0});
  });
  // A single frame, shorter than the 0.05 link delay is meant to hide: the owner must already be
  // back before any answer could return. With the walker off and the body kinematic, nothing moves
  // it from the point afterwards.
  sim.Frame();
  sim.In(0, [&] { EXPECT_TRUE(Approximately(AvatarSim::LocalAvatar()->position(), respawn, 1e-4f)); });
  // The other peer hears of it a moment later and shows the copy there at once.
  Object* copy = sim.Avatar(1, 0);
  ASSERT_TRUE(sim.RunUntil([&] { return sim.In(1, [&] { return Approximately(copy->position(), respawn, 1e-4f); }); }, 1));
}

// --- elimination by the round rules -----------------------------------------------------------

TEST(Elimination, AnEliminatedPlayerIsFrozenWithInputOffAndStaysVisibleToEveryone) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  // Avatars start with input off, so controls are enabled first; otherwise the switch found off
  // below would say nothing about the elimination.
  sim.EnableControls(0);
  sim.In(0, [] { DeathOf(AvatarSim::LocalAvatar())->Eliminated(false); });
  // Fetched through the sim, because LocalAvatar() gives null for a player who is out.
  Object* avatar = sim.Avatar(0, 0);
  const Vector3 at = sim.In(0, [&] { return avatar->position(); });
  // Steering forward and holding jump would move a live avatar several units in this time, so
  // staying within 0.05 shows that it is frozen.
  sim.InputOf(0).SetAxis("Vertical", 1);
  sim.InputOf(0).Hold(KeyCode::Space);
  sim.RunFor(1.5);
  sim.In(0, [&] {
    EXPECT_LT(Distance(avatar->position(), at), 0.05f) << "a frozen avatar does not move";
    EXPECT_FALSE(avatar->GetComponent<PlayerInput>()->useInput);
    EXPECT_TRUE(AvatarSim::EliminatedShown());
    EXPECT_EQ(AvatarSim::LocalAvatar(), nullptr) << "no longer the round's live local player";
  });
  sim.In(1, [&] {
    EXPECT_TRUE(AvatarSim::ElimOf(sim.player(0)));
    EXPECT_NE(AvatarSim::AvatarOf(sim.player(0)), nullptr);
  });
}

// Peer 1 calls Eliminated on its copy of the other player's avatar. Both players are checked on
// both peers, so the call may neither put out the avatar's owner nor fall on the player of the
// peer that made it.
TEST(Elimination, DoesNothingOnARemoteCopy) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  sim.In(1, [&] { DeathOf(AvatarSim::AvatarOf(sim.player(0)))->Eliminated(true); });
  sim.RunFor(0.5);
  for (int i = 0; i < 2; ++i) {
    sim.In(i, [&] {
      EXPECT_FALSE(AvatarSim::ElimOf(sim.player(0)));
      EXPECT_FALSE(AvatarSim::ElimOf(sim.player(1)));
      EXPECT_NE(AvatarSim::AvatarOf(sim.player(0)), nullptr);
      EXPECT_FALSE(AvatarSim::EliminatedShown());
    });
  }
}

}  // namespace
}  // namespace scramble::testing
