// The avatar's camera kept out of walls and other avatars: pulled in along its line to before
// what is in the way, never nearer than its least distance, and eased back out once clear.
#include "AvatarSim.h"
#include "avatar/CameraCollision.h"
#include "platform/physics.h"

#include <gtest/gtest.h>

#include <functional>

namespace scramble::testing {
namespace {

/// A rig at head height with the camera resting 1.5 up and 6 back, as the avatar's.
class CameraInTheWay : public ::testing::Test {
 protected:
  CameraInTheWay() : scope(world) {
    Object& rig = Object::Create("CameraRig");
    rig.SetPosition({0, 1.5f, 0});
    Object& cam = Object::Create("AvatarCamera", &rig);
    cam.SetLocalPosition({0, 1.5f, -6});
    camera = &cam.AddComponent<CameraCollision>();
  }
  static Object& Box(const char* name, Vector3 at, Vector3 size, bool moving = false) {
    Object& o = Object::Create(name);
    o.SetPosition(at);
    o.AddComponent<BoxCollider>().SetSize(size);
    if (moving) o.AddComponent<Rigidbody>().SetKinematic(true);
    return o;
  }
  void Run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += 0.02f) world.Step(0.02f);
  }
  World world;
  World::Scope scope;
  CameraCollision* camera;
};

TEST_F(CameraInTheWay, StopsBeforeStaticGeometryAcrossOrBesideItsLineAndNotForMovingBodies) {
  const float rest = camera->restDistance();
  struct Case {
    const char* what;
    std::function<void()> build;
    float least, most;  // the distance from the pivot it keeps
  };
  const Case cases[] = {
      {"nothing in the way", [] {}, rest - 1e-3f, rest + 1e-3f},
      // A wall 3 m behind the pivot: the line meets its face a little over 3 m out.
      {"a wall across the line", [] { Box("Wall", {0, 2, -3.5f}, {20, 10, 1}); }, 2.2f, 3.1f},
      {"a wall at the avatar's back", [] { Box("Wall", {0, 2, -0.8f}, {20, 10, 0.6f}); },
       CameraCollision::kNearest - 1e-3f, CameraCollision::kNearest + 1e-3f},
      // Beside the line, within the camera's width only.
      {"a pillar grazing its side", [] { Box("Pillar", {0.5f, 2.5f, -3.5f}, {0.5f, 10, 0.5f}); }, 2, 3.5f},
      {"a moving obstacle", [] { Box("Sweeper", {0, 2, -3.5f}, {20, 10, 1}, true); }, rest - 1e-3f, rest + 1e-3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (Object* o : {Object::Find("Wall"), Object::Find("Pillar"), Object::Find("Sweeper")}) {
      if (o) Destroy(o);
    }
    world.Step(0.02f);
    c.build();
    Run(2);
    EXPECT_GE(camera->distance(), c.least);
    EXPECT_LE(camera->distance(), c.most);
    EXPECT_NEAR(glm::length(camera->object().localPosition()), camera->distance(), 1e-3f) << "moved off its line";
  }
}

TEST_F(CameraInTheWay, GoesBackOutGentlyOnceTheWayIsClear) {
  Object& wall = Box("Wall", {0, 2, -3.5f}, {20, 10, 1});
  Run(0.5f);
  const float pulled = camera->distance();
  ASSERT_LT(pulled, 3.2f);
  Destroy(&wall);
  world.Step(0.02f);
  Run(0.18f);
  EXPECT_NEAR(camera->distance(), pulled + CameraCollision::kReturnRate * 0.2f, 0.15f);
  Run(2);
  EXPECT_NEAR(camera->distance(), camera->restDistance(), 1e-3f);
}

// In a crowd the camera stays where it rests: another avatar does not pull it onto the player's
// back (the window leaves out of the picture an avatar the camera stands in).
TEST(CameraAmongAvatars, RestsBehindTheAvatarAndAnotherAvatarInItsSpotDoesNotMoveIt) {
  AvatarSim sim({.players = 2});
  ASSERT_NO_FATAL_FAILURE(sim.StartRound());
  sim.RunFor(1);
  auto cameraOf = [&](int peer) {
    return sim.In(peer, [] {
      CameraCollision* c = FindObjectOfType<CameraCollision>();
      return c ? c->distance() : -1.0f;
    });
  };
  const float rest = sim.In(0, [] { return FindObjectOfType<CameraCollision>()->restDistance(); });
  ASSERT_NEAR(cameraOf(0), rest, 1e-3f) << "the avatar's own camera is pulled in with nothing in the way";
  const Vector3 spot = sim.In(0, [] {
    CameraCollision* c = FindObjectOfType<CameraCollision>();
    return c->object().parent()->TransformPoint(c->object().localPosition());
  });
  for (int frame = 0; frame < 40; ++frame) {  // peer 1 held there, against gravity
    sim.Teleport(1, spot);
    sim.Frame();
  }
  EXPECT_NEAR(cameraOf(0), rest, 1e-3f);
}

}  // namespace
}  // namespace scramble::testing
