// The avatar on every peer: who keeps what, the state stream and its smoothing, the skin, the
// name, the ground probe and the sounds that the stream carries.

#include "AvatarSim.h"
#include "avatar/AvatarPose.h"
#include "avatar/LoadSkin.h"
#include "avatar/PlayerCamera.h"
#include "avatar/PlayerAudio.h"
#include "platform/audio.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace scramble::testing {
namespace {

// Runs several peers in one process and compares what each of them holds for the same avatar. A
// test builds an AvatarSim, starts a round, acts on the owner's peer, lets time pass and then
// reads the copies on the others. Avatar(on, owner) picks one copy, and In(peer, ...) runs code in
// that peer's world, which lookups such as FindObjectOfType and the sound history depend on. Time
// moves only through Frame and RunFor, or through Step on a single peer, which leaves the owner
// silent. CountPlayed counts clips by the start of their name since the last ClearHistory, so it
// belongs inside In.
int CountPlayed(std::string_view prefix) {
  int n = 0;
  for (const PlayedSound& s : AudioListener::History()) n += s.clip.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

TEST(AvatarCopies, OnlyTheOwnersCopyKeepsTheMovementControllerTheInputAndTheCameraRig) {
  AvatarSim sim({.players = 3});
  // StartRound can fail with a fatal assertion, which by itself would only leave StartRound. The
  // macro ends the test there, before it looks for avatars that were never made.
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  for (int on = 0; on < 3; ++on) {
    sim.In(on, [&] {
      const auto walkers = FindObjectsOfType<WalkerController>();
      // The count is asserted first because walkers[0] is read next. A failed ASSERT in a lambda
      // leaves just that lambda, so the checks for the other peers still run.
      ASSERT_EQ(walkers.size(), 1u) << "peer " << on;
      EXPECT_EQ(&walkers[0]->object(), AvatarSim::LocalAvatar()) << "peer " << on;
    });
    for (int owner = 0; owner < 3; ++owner) {
      Object* avatar = sim.Avatar(on, owner);
      ASSERT_NE(avatar, nullptr) << "peer " << on << " has no avatar of " << owner;
      sim.In(on, [&] {
        const bool mine = on == owner;
        SCOPED_TRACE("avatar of " + std::to_string(owner) + " on peer " + std::to_string(on));
        // Comparing presence with `mine` checks both directions at once: the part must exist on
        // the owner's copy and must be missing on a remote one.
        EXPECT_EQ(avatar->GetComponent<GroundSensor>() != nullptr, mine);
        EXPECT_EQ(avatar->GetComponent<PlayerInput>() != nullptr, mine);
        EXPECT_EQ(avatar->FindChild("CameraRig") != nullptr, mine);
        const float radius = avatar->GetComponent<CapsuleCollider>()->radius();
        const Rigidbody* body = avatar->GetComponent<Rigidbody>();
        if (mine) {
          EXPECT_FLOAT_EQ(radius, 0.5f);
          EXPECT_EQ(body->constraints(), RigidbodyConstraints::FreezeRotation);
          EXPECT_FALSE(body->isKinematic());
        } else {
          EXPECT_FLOAT_EQ(radius, PlayerNetManager::kRemoteCapsuleRadius);
          EXPECT_TRUE(body->isStandIn());
          EXPECT_TRUE(body->isKinematic());
        }
      });
    }
  }
}

TEST(AvatarCopies, AreNamedAfterTheirOwnerAndOnlyRemoteCopiesShowTheNameLabel) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  for (int on = 0; on < 2; ++on) {
    for (int owner = 0; owner < 2; ++owner) {
      Object* avatar = sim.Avatar(on, owner);
      ASSERT_NE(avatar, nullptr);
      sim.In(on, [&] {
        EXPECT_EQ(avatar->name(), AvatarSim::Nickname(owner));
        // The label has to be found on the owner's own copy as well, where it is expected to be
        // inactive, hence the argument. The label tests further down look at remote copies and
        // leave it out.
        Text* label = avatar->GetComponentInChildren<Text>(true);
        ASSERT_NE(label, nullptr);
        if (on == owner) {
          EXPECT_FALSE(label->object().activeInHierarchy());
          EXPECT_EQ(label->text, "");
        } else {
          EXPECT_TRUE(label->object().activeInHierarchy());
          EXPECT_EQ(label->text, AvatarSim::Nickname(owner));
        }
      });
    }
  }
}

TEST(AvatarCopies, WearTheSkinModelOfTheirOwnersPlayerPropertyS) {
  // Skin 99 is outside the skin list: that avatar stays without model and animation controller.
  AvatarSim sim({.players = 3, .skins = {2, 5, 99}});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  // Indexed by owner, not by peer: skin 2 gives Astronaut and skin 5 Knight, and nullptr marks the
  // avatar that gets no model. Each peer must show the same three results.
  const char* expected[] = {"Astronaut", "Knight", nullptr};
  for (int on = 0; on < 3; ++on) {
    for (int owner = 0; owner < 3; ++owner) {
      Object* avatar = sim.Avatar(on, owner);
      ASSERT_NE(avatar, nullptr);
      sim.In(on, [&] {
        SCOPED_TRACE("avatar of " + std::to_string(owner) + " on peer " + std::to_string(on));
        Object* pivot = avatar->GetChild(0);
        auto* net = avatar->GetComponent<PlayerNetManager>();
        if (!expected[owner]) {
          EXPECT_EQ(pivot->childCount(), 0u);
          EXPECT_FALSE(net->animator);
          // Leaves only the lambda; the loops go on to the next avatar. Without it the checks
          // below would ask for a model that this skin does not have.
          return;
        }
        ASSERT_EQ(pivot->childCount(), 1u);
        EXPECT_EQ(pivot->GetChild(0)->name(), expected[owner]);
        ASSERT_TRUE(net->animator);
        // The animator has to sit under this avatar's own pivot. One that merely exists could
        // belong to another object and would animate the wrong model.
        EXPECT_TRUE(net->animator->object().IsChildOf(*pivot));
      });
    }
  }
}

TEST(AvatarStream, RemoteCopiesFollowTheOwnersPositionAndYaw) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  sim.EnableControls(0);
  sim.InputOf(0).SetAxis("Vertical", 1);
  sim.InputOf(0).SetAxis("Horizontal", 1);
  sim.RunFor(0.8);
  // While running the remote copy trails its owner but keeps up.
  Object* owner = sim.Avatar(0, 0);
  Object* copy = sim.Avatar(1, 0);
  const Vector3 ownerPos = sim.In(0, [&] { return owner->position(); });
  const Vector3 copyPos = sim.In(1, [&] { return copy->position(); });
  const Vector3 spawn = sim.In(0, [] { return AvatarSim::Rules()->spawnPoints[0]->position(); });
  // The two distances work together. A copy that never left the spawn point would be more than 3
  // from the owner and fail the next check, so passing both means that the copy really moved.
  EXPECT_GT(Distance(ownerPos, spawn), 3.0f);
  EXPECT_LT(Distance(ownerPos, copyPos), 3.0f);

  sim.InputOf(0).ClearAxes();
  // Time for the owner to stop, for its last state to arrive and for the smoothing to run out. At
  // 1/50 s a frame leaves 84% of the gap, so 25 frames already bring it down to about 1%.
  sim.RunFor(1.5);
  const Vector3 restPos = sim.In(0, [&] { return owner->position(); });
  const float restYaw = sim.In(0, [&] { return owner->GetChild(0)->eulerAngles().y; });
  sim.In(1, [&] {
    EXPECT_LT(Distance(copy->position(), restPos), 0.02f);
    // DeltaAngle measures across the wrap, so 359.8 and 0.1 degrees count as 0.3 apart. A plain
    // subtraction would report almost a full turn.
    EXPECT_NEAR(DeltaAngle(copy->GetChild(0)->eulerAngles().y, restYaw), 0, 1.0f);
    // The owner ran forward and right: the model faces between +Z and +X.
    EXPECT_NEAR(restYaw, 45, 10);
    // The yaw lives on child 0, the pivot, and the root stays unrotated. Turning the root as well
    // would add the yaw twice to the model.
    EXPECT_TRUE(SameRotation(copy->rotation(), IdentityRotation()));
  });
}

TEST(AvatarStream, ACopyRestsWhereItWasCreatedUntilItsOwnersFirstStateArrives) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  const Vector3 where{8, 0.05f, 8};
  const Quaternion facing = AngleAxis(90, vec3::up);
  // The view ID is what links the owner's object to its copy, since each peer has its own objects.
  // Zero stands for a failed Instantiate and is caught by the assertion after the lambda.
  const int view = sim.In(0, [&] {
    Object* made = Room::Instantiate("ThirdPersonWalker_A_Animated", where, facing);
    return made ? made->GetComponent<NetView>()->viewID() : 0;
  });
  ASSERT_NE(view, 0);
  // Only peer 1 steps from here on: the owner writes no state, so the copy has none to follow.
  int framesSeen = 0;
  // Steps until the copy has been seen for 20 frames, but at most 60 times, so a copy that never
  // appears ends in the failure at the bottom and not in an endless loop.
  for (int frame = 0; frame < 60 && framesSeen < 20; ++frame) {
    sim.peer(1).Step(1.0f / 50.0f);
    sim.In(1, [&] {
      for (NetView* v : FindObjectsOfType<NetView>()) {
        if (v->viewID() != view) continue;
        ++framesSeen;
        Object& copy = v->object();
        // Checked from the first frame the copy is visible. If its target started at the origin,
        // the smoothing would at once pull it 8 * 0.02 = 0.16 of the way there, from x = 8 to
        // 6.72.
        EXPECT_TRUE(Approximately(copy.position(), where, 1e-4f))
            << "frame " << framesSeen << " at " << copy.position().x << ", " << copy.position().y
            << ", " << copy.position().z;
        EXPECT_TRUE(SameRotation(copy.GetChild(0)->rotation(), facing, 1e-4f)) << "frame " << framesSeen;
      }
    });
  }
  EXPECT_EQ(framesSeen, 20) << "the copy never appeared on peer 1";
}

TEST(AvatarStream, RemoteCopiesCloseEightTimesTheFrameTimeOfTheGapEachFrame) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  Object* copy = sim.Avatar(1, 0);
  auto* net = sim.In(1, [&] { return copy->GetComponent<PlayerNetManager>(); });
  const Vector3 before = sim.In(1, [&] { return net->desiredPos; });
  sim.Teleport(0, before + Vector3(4, 0, 0));
  // Find the frame in which the new state arrives, and look at the step it made.
  for (int frame = 0; frame < 100; ++frame) {
    const Vector3 from = sim.In(1, [&] { return copy->position(); });
    sim.Frame();
    const Vector3 target = sim.In(1, [&] { return net->desiredPos; });
    // Until the target has moved by at least 1, the teleport of 4 is still on its way and the
    // frame says nothing about the smoothing. After 100 such frames the test fails.
    if (Distance(target, before) < 1) continue;
    const Vector3 to = sim.In(1, [&] { return copy->position(); });
    // The step is compared with the gap before the frame, so the ratio does not depend on how far
    // the copy was behind. At 1/50 s it is 0.16: a gap of 4 closes by 0.64 in this frame.
    EXPECT_NEAR(Distance(from, to) / Distance(from, target), 8 * (1.0f / 50.0f), 1e-3f);
    return;
  }
  FAIL() << "the teleport never reached the remote copy";
}

TEST(AvatarStream, AFrameLongerThanAnEighthOfASecondPutsTheCopyOnTheLastState) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  Object* copy = sim.Avatar(1, 0);
  // Only peer 1 steps from here on, so the owner writes no newer state; the first long frame
  // takes in what was still on its way (in flight or waiting in the server's stream batch).
  sim.peer(1).Step(0.2f);
  sim.In(1, [&] {
    auto* net = copy->GetComponent<PlayerNetManager>();
    net->UpdateDesiredPosRot({3, 0.05f, 3}, AngleAxis(90, vec3::up));
  });
  // Eight times 0.2 s is 1.6, more than the whole gap. The factor has to stop at 1, or the copy
  // would shoot past its target by 0.6 of the distance.
  sim.peer(1).Step(0.2f);
  sim.In(1, [&] {
    EXPECT_TRUE(Approximately(copy->position(), {3, 0.05f, 3}, 1e-4f));
    EXPECT_TRUE(SameRotation(copy->GetChild(0)->rotation(), AngleAxis(90, vec3::up), 1e-4f));
  });
}

TEST(AvatarStream, TheYawTravelsAsAnAngleAndCopiesFaceTheOwnersWayWithinATenthOfADegree) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  Object* owner = sim.Avatar(0, 0);
  Object* copy = sim.Avatar(1, 0);
  // Around the wrap and away from it: the copy must not swing the long way round.
  for (float yaw : {359.97f, 0.02f, 180.004f, 90.3f, 359.999f}) {
    SCOPED_TRACE(yaw);
    const Quaternion facing = AngleAxis(yaw, vec3::up);
    sim.In(0, [&] {
      owner->GetChild(0)->SetRotation(facing);
      // Serializing by hand into a local stream shows which values the owner marks as angles.
      // Indices count from 0, so 1 is the yaw, right after the position.
      NetStream written(true);
      owner->GetComponent<PlayerNetManager>()->OnSerializeView(written, StreamInfo{sim.player(0), 0});
      EXPECT_THAT(written.angles(), ::testing::ElementsAre(1)) << "the yaw, second of the six values";
    });
    sim.RunFor(0.5);
    sim.In(0, [&] { ASSERT_LT(Angle(owner->GetChild(0)->rotation(), facing), 1e-3f) << "the owner kept its pivot"; });
    sim.In(1, [&] {
      // Reads the received target and not the pivot, which is still being smoothed, so the tenth
      // of a degree measures only what the yaw loses on its way.
      const Quaternion target = copy->GetComponent<PlayerNetManager>()->desiredRot;
      EXPECT_LE(Angle(target, facing), 0.1f);
    });
  }
}

// One malformed state message. `what` describes the flaw and also becomes the name of the test
// case, and `values` is handed to the reader as it stands.
struct BadStream {
  const char* what;
  ValueList values;
};

// Runs the test below once for each BadStream in the list that follows it.
class AvatarStreamRejects : public ::testing::TestWithParam<BadStream> {};

TEST_P(AvatarStreamRejects, AMalformedMessageAndChangesNothing) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  Object* copy = sim.Avatar(1, 0);
  sim.In(1, [&] {
    auto* net = copy->GetComponent<PlayerNetManager>();
    const Vector3 before = net->desiredPos;
    const bool groundedBefore = net->isGrounded;
    NetStream stream = NetStream::ForReading(GetParam().values);
    net->OnSerializeView(stream, StreamInfo{sim.player(0), 0});
    // Several cases carry a valid position of (9, 9, 9) in front of a bad or missing value. A
    // reader that stored the position before it had checked the whole message would be caught
    // here.
    EXPECT_EQ(net->desiredPos, before);
    EXPECT_EQ(net->isGrounded, groundedBefore);
    EXPECT_TRUE(World::Current().log().Contains(LogLevel::Error, "State of avatar"));
    // A second bad message is not logged again.
    const int errors = World::Current().log().CountLevel(LogLevel::Error);
    NetStream again = NetStream::ForReading(GetParam().values);
    net->OnSerializeView(again, StreamInfo{sim.player(0), 0});
    EXPECT_EQ(World::Current().log().CountLevel(LogLevel::Error), errors);
  });
  sim.RunFor(0.5);  // and the next good messages still apply
  const Vector3 ownerNow = sim.In(0, [&] { return sim.Avatar(0, 0)->position(); });
  sim.In(1, [&] { EXPECT_LT(Distance(copy->position(), ownerNow), 0.1f); });
}

// NaN is unequal to everything and makes each ordering comparison false, so a check written as
// "reject if greater than the limit" would let it through. It needs a test of its own.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// A good message has six values in this order: position, yaw as a float, the speeds as a Vector3,
// and three flags. Each case breaks one rule: the number of values, a type, finiteness or the
// world's bounds. 3e38 is still a finite float, so only the bounds can refuse it, and the last
// case lies just 1 beyond the limit on the negative side.
INSTANTIATE_TEST_SUITE_P(
    Cases, AvatarStreamRejects,
    ::testing::Values(
        BadStream{"too short", {Value(Vector3(9, 9, 9)), Value(0.0f)}},
        BadStream{"int instead of float yaw",
                  {Value(Vector3(9, 9, 9)), Value(std::int32_t{5}), Value(Vector3()), Value(false),
                   Value(false), Value(false)}},
        BadStream{"double position",
                  {Value(1.0), Value(0.0f), Value(Vector3()), Value(false), Value(false), Value(false)}},
        BadStream{"position not a number",
                  {Value(Vector3(kNaN, 0, 0)), Value(0.0f), Value(Vector3()), Value(false),
                   Value(false), Value(false)}},
        BadStream{"infinite yaw",
                  {Value(Vector3(9, 9, 9)), Value(std::numeric_limits<float>::infinity()),
                   Value(Vector3()), Value(false), Value(false), Value(false)}},
        BadStream{"position at the end of the float range",
                  {Value(Vector3(3e38f, -3e38f, 3e38f)), Value(0.0f), Value(Vector3()),
                   Value(false), Value(false), Value(false)}},
        BadStream{"position just beyond the world",
                  {Value(Vector3(0, 0, -kWorldBound - 1)), Value(0.0f), Value(Vector3()),
                   Value(false), Value(false), Value(false)}}),
    [](const ::testing::TestParamInfo<BadStream>& info) {
      std::string name = info.param.what;
      // GoogleTest accepts only letters, digits and underscores in these names, so "too short"
      // becomes "too_short". Two descriptions that differ only in punctuation would collide, and
      // names must be unique. The cast matters because isalnum is undefined for negative char
      // values.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(AvatarStream, HugeFinitePositionsNeverTurnACopysPoseIntoNonNumbers) {
  // Before the bounds check, alternating ends of the float range made the smoothing step
  // overflow; the copy then stayed NaN whatever came next.
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  Object* copy = sim.Avatar(1, 0);
  for (int i = 0; i < 10; ++i) {
    sim.In(1, [&] {
      // The difference between the two ends is 6e38, beyond the float maximum of about 3.4e38, so
      // a smoothing step that subtracts them would get infinity.
      const float x = i % 2 == 0 ? 3e38f : -3e38f;
      NetStream stream = NetStream::ForReading(
          {Value(Vector3(x, -x, x)), Value(1e38f), Value(Vector3()), Value(true), Value(false), Value(false)});
      copy->GetComponent<PlayerNetManager>()->OnSerializeView(stream, StreamInfo{sim.player(0), 0});
    });
    // A frame has to run between the messages, since the pose only changes when the smoothing step
    // moves it towards the target.
    sim.Frame();
    sim.In(1, [&] {
      ASSERT_TRUE(IsFinite(copy->position()));
      ASSERT_TRUE(InsideWorld(copy->position()));
      ASSERT_TRUE(IsFinite(copy->GetChild(0)->rotation()));
    });
  }
}

TEST(AvatarStream, TheCopysAnimatorGetsTheSidewaysAndForwardSpeedsInTheirPlaces) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  Object* copy = sim.Avatar(1, 0);
  // The third value carries (sideways, horizontal speed, forward).
  sim.In(1, [&] {
    auto* net = copy->GetComponent<PlayerNetManager>();
    NetStream stream = NetStream::ForReading({Value(Vector3(1, 0.05f, 1)), Value(0.0f), Value(Vector3(2, 5, -3)),
                                              Value(true), Value(false), Value(false)});
    net->OnSerializeView(stream, StreamInfo{sim.player(0), 0});
    ASSERT_NE(net->animator.get(), nullptr);
    // The three speeds are all different and one is negative, so swapped places or a lost sign
    // would show.
    EXPECT_FLOAT_EQ(net->animator->GetFloat("HorizontalSpeed"), 2);
    EXPECT_FLOAT_EQ(net->animator->GetFloat("ForwardSpeed"), -3);
    EXPECT_FLOAT_EQ(net->horizontalVelMag, 5);
  });
  // Through the real stream: the owner runs ahead, and the copy animates a forward run too.
  sim.EnableControls(0);
  sim.InputOf(0).SetAxis("Vertical", 1);
  sim.RunFor(1);
  // Packs the two animator speeds into x and z and leaves y unused. It follows the animator
  // pointer unchecked, so it needs an avatar that has a model.
  const auto speeds = [](Object* avatar) {
    Animator* a = avatar->GetComponent<PlayerNetManager>()->animator.get();
    return Vector3(a->GetFloat("HorizontalSpeed"), 0, a->GetFloat("ForwardSpeed"));
  };
  const Vector3 owner = sim.In(0, [&] { return speeds(sim.Avatar(0, 0)); });
  const Vector3 remote = sim.In(1, [&] { return speeds(copy); });
  // Makes sure that the owner is really running. If both stood still, the comparisons below would
  // match at zero and prove nothing.
  EXPECT_GT(owner.z, 5);
  EXPECT_NEAR(owner.x, 0, 0.5f);
  EXPECT_NEAR(remote.z, owner.z, 0.5f);
  EXPECT_NEAR(remote.x, owner.x, 0.5f);
}

TEST(AvatarSounds, AHitHeldForHalfASecondPlaysAtMostOneHitSoundASecondOnEachRemotePeer) {
  AvatarSim sim({.players = 3});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  for (int i = 0; i < 3; ++i) sim.In(i, [] { AudioListener::ClearHistory(); });
  // An obstacle keeps hitting peer 0's avatar for 2.5 seconds.
  Object* avatar = sim.Avatar(0, 0);
  // 125 frames of 1/50 s make the 2.5 seconds, with a new hit in each frame, so the owner's flag
  // never gets the half second it needs to drop.
  for (int frame = 0; frame < 125; ++frame) {
    sim.In(0, [&] { avatar->SendMessage("OnHit"); });
    sim.Frame();
  }
  sim.RunFor(1);
  EXPECT_EQ(sim.In(0, [] { return CountPlayed("Hit_"); }), 0) << "the owner plays no hit sound";
  for (int i : {1, 2}) {
    const int hits = sim.In(i, [] { return CountPlayed("Hit_"); });
    // The flag stays up for about 3 seconds: 2.5 of hits and half a second after the last. At one
    // sound a second they start near 0, 1 and 2 seconds, so three is the most. At least two shows
    // that the sound repeats while the flag is held.
    EXPECT_GE(hits, 2) << "peer " << i;
    EXPECT_LE(hits, 3) << "peer " << i;
  }
}

TEST(AvatarSounds, TheOwnersHitFlagDropsHalfASecondAfterTheLastHit) {
  AvatarSim sim({.players = 1});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  auto* net = sim.In(0, [] { return AvatarSim::LocalAvatar()->GetComponent<PlayerNetManager>(); });
  sim.In(0, [&] { net->object().SendMessage("OnHit"); });
  sim.RunFor(0.4);
  EXPECT_TRUE(net->hitSound);
  // The two readings enclose the half second: at 0.4 s the flag is still up, and at 0.6 s in all
  // it must be down.
  sim.RunFor(0.2);
  EXPECT_FALSE(net->hitSound);
}

TEST(AvatarSounds, AJumpPlaysOnceOnEveryPeerAndTheFirstGroundedStatePlaysNoLanding) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  // Has to come before the histories are cleared, because it is about the start of the round: a
  // copy that learns for the first time that it is grounded has not landed.
  EXPECT_EQ(sim.In(1, [] { return CountPlayed("Land_"); }), 0);
  for (int i = 0; i < 2; ++i) sim.In(i, [] { AudioListener::ClearHistory(); });
  sim.EnableControls(0);
  sim.InputOf(0).Tap(KeyCode::Space);
  // Long enough for the whole jump and for the delay of the stream, so that the remote landing
  // falls inside the counted time.
  sim.RunFor(2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(sim.In(i, [] { return CountPlayed("Jump_"); }), 1) << "peer " << i;
  }
  // The remote copy lands once; the owner's own landing is its walker's business.
  EXPECT_EQ(sim.In(1, [] { return CountPlayed("Land_"); }), 1);
}

// Tiles hear every copy over them (they light up for all), saying which copy is the owner's;
// the hex floor hears the owner's copy alone, since only the owner's steps break it.
TEST(GroundProbe, EveryPeerTellsTheFloorWhichPieceEachAvatarStandsOn) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  sim.Teleport(0, course::kTilePlate + Vector3(0, 0.2f, 0));
  sim.RunFor(1);
  for (int i = 0; i < 2; ++i) {
    sim.In(i, [&] {
      auto* tile = FindObjectOfType<CountingTile>();
      ASSERT_NE(tile, nullptr);
      // The owner probes every frame; a copy standing still every few frames.
      EXPECT_GT(tile->walkovers, i == 0 ? 10 : 25 / PlayerNetManager::kRemoteProbeFrames) << "peer " << i;
      // On peer 0 the avatar on the tile is its own, so both counters agree. On peer 1 the same
      // avatar is a remote copy, and none of its walkovers may count as owned.
      EXPECT_EQ(tile->ownedWalkovers, i == 0 ? tile->walkovers : 0) << "peer " << i;
      Object* avatar = AvatarSim::AvatarOf(sim.player(0));
      EXPECT_EQ(avatar->GetComponent<PlayerNetManager>()->standingPlatform.get(), &tile->object());
    });
  }
  sim.Teleport(0, course::kHexPlate + Vector3(0, 0.2f, 0));
  sim.RunFor(1);
  for (int i = 0; i < 2; ++i) {
    sim.In(i, [&] {
      auto* floor = FindObjectOfType<RecordingHexFloor>();
      ASSERT_NE(floor, nullptr);
      if (i == 0) {
        // Must be fatal, because back() on an empty list is undefined.
        ASSERT_FALSE(floor->names.empty());
        EXPECT_EQ(floor->names.back(), "7");
      } else {
        EXPECT_TRUE(floor->names.empty()) << "a remote copy's probe breaks no plate";
      }
    });
  }
}

// A remote copy leaves its ray out while no floor could hear it: a tile that wakes later, in a
// world that by then has no floor left, must still hear the copy standing on it.
TEST(GroundProbe, ATileThatWakesWhereNoFloorWasHearsTheRemoteCopyOnIt) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  const Vector3 spot{10, 0, -4};
  for (int i = 0; i < 2; ++i) {
    sim.In(i, [] {
      // Each peer has its own floor objects, so they are destroyed in both worlds. Leaving one
      // behind would keep the probes busy and hide the case under test.
      Destroy(Object::Find("HexFloor"));
      Destroy(Object::Find("TilePlate"));
    });
  }
  sim.Teleport(0, spot + Vector3(0, 0.2f, 0));
  sim.RunFor(1);
  for (int i = 0; i < 2; ++i) {
    sim.In(i, [&] {
      ASSERT_EQ(FindObjectOfType<CountingTile>(), nullptr);
      Object& late = Object::Create("LateTile");
      late.SetTag("Tile");
      // The box is 0.1 high and centred 0.05 above the spot, so it reaches from y = 0 to 0.1,
      // right where the avatar stands. The tile component is added last, when tag, place and
      // collider are already set.
      late.SetPosition(spot + Vector3(0, 0.05f, 0));
      late.AddComponent<BoxCollider>().SetSize({2, 0.1f, 2});
      late.AddComponent<CountingTile>();
    });
  }
  sim.RunFor(1);
  for (int i = 0; i < 2; ++i) {
    sim.In(i, [&] {
      auto* tile = FindObjectOfType<CountingTile>();
      ASSERT_NE(tile, nullptr);
      EXPECT_GT(tile->walkovers, i == 0 ? 10 : 25 / PlayerNetManager::kRemoteProbeFrames) << "peer " << i;
    });
  }
  // Once it goes, a copy's probe has nobody to tell again, and nothing breaks.
  for (int i = 0; i < 2; ++i) sim.In(i, [] { Destroy(Object::Find("LateTile")); });
  sim.RunFor(0.5);
  for (int i = 0; i < 2; ++i) {
    // Zero in both worlds shows that a destroyed tile takes itself out of the count.
    sim.In(i, [] { EXPECT_EQ(WalkoverTile::AwakeTiles(), 0); });
  }
}

TEST(NameLabel, TurnsAboutTheVerticalAxisOnlyToFaceTheLocalCamera) {
  AvatarSim sim({.players = 2});
  sim.peer(1).SetPresented(true);  // as a window drawing peer 1 would
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  sim.RunFor(0.2);
  sim.In(1, [&] {
    Object* copy = AvatarSim::AvatarOf(sim.player(0));
    Object& label = copy->GetComponentInChildren<Text>()->object();
    PlayerCamera* localCamera = FindObjectOfType<PlayerCamera>();
    ASSERT_NE(localCamera, nullptr);
    Object* cam = &localCamera->object();
    const Vector3 e = label.eulerAngles();
    // No pitch and no roll: the label stays upright even when the camera looks down on it.
    EXPECT_NEAR(e.x, 0, 1e-3f);
    EXPECT_NEAR(e.z, 0, 1e-3f);
    Vector3 toCamera = cam->position() - label.position();
    toCamera.y = 0;
    // With x first and z second, atan2 gives the yaw from +Z towards +X. A camera at an offset of
    // (1, 0, 1) is at 45 degrees. The height was set to zero above, as it has no part in the yaw.
    const float yaw = std::atan2(toCamera.x, toCamera.z) * kRad2Deg;
    EXPECT_NEAR(DeltaAngle(e.y, yaw), 0, 0.5f);
  });
}

TEST(NameLabel, StaysAsItIsInAWorldThatNothingDraws) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  Quaternion before;
  // Peer 1 is not marked as presented here, unlike in the test above. The local rotation is
  // compared, so a turn of the label's parents would not count as a turn of the label.
  sim.In(1, [&] { before = AvatarSim::AvatarOf(sim.player(0))->GetComponentInChildren<Text>()->object().localRotation(); });
  sim.RunFor(0.5);
  sim.In(1, [&] {
    const Quaternion after = AvatarSim::AvatarOf(sim.player(0))->GetComponentInChildren<Text>()->object().localRotation();
    EXPECT_EQ(before, after);
  });
}

}  // namespace
}  // namespace scramble::testing
