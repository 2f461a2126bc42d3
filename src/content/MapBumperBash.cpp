// "Bumper Bash": a race through a bumper field, over a bridge of swinging gates, across a
// platform of spinning bars, through slime and up a ledge by the jump pads.
#include "content/MapTemplates.h"
#include "content/ObstacleKit.h"
#include "obstacles/AddPlayerMomentum.h"
#include "obstacles/ChangePlayerJump.h"
#include "obstacles/SlimeSlowdown.h"

namespace scramble::content {

void BuildBumperBash(Object& root) {
  auto& rules = RoundRules(root, {.name = "Bumper Bash",
                                  .type = "Race",
                                  .desc = "Bounce off the bumpers, dodge the gates and the spinners, jump the pads!",
                                  .picture = "Maps/BumperBash",
                                  .roundTime = 120});
  // A springier jump on this course, and a lower step: the bars are meant to be jumped.
  auto& jump = Object::Create("Settings", &root).AddComponent<ChangePlayerJump>();
  jump.jumpSpeed = 11;
  jump.stepHeightRatio = 0.2f;

  SolidBox(root, "Start", {0, -0.5f, 0}, {16, 1, 10}, colors::kStart);
  SpawnGrid(root, rules, {0, 0, 0});

  // Bumper field: pillars that shove, a bumper wall sliding across and two ball bumpers.
  SolidBox(root, "Field", {0, -0.5f, 17.5f}, {12, 1, 25}, colors::kFloor);
  Bumper(root, "PillarA", {-3, 1, 10}, {1.5f, 2, 1.5f});
  Bumper(root, "PillarB", {3, 1, 10}, {1.5f, 2, 1.5f});
  Bumper(root, "PillarC", {0, 1, 14}, {1.5f, 2, 1.5f});
  Bumper(root, "PillarD", {-4, 1, 18}, {1.5f, 2, 1.5f});
  Bumper(root, "PillarE", {4, 1, 18}, {1.5f, 2, 1.5f});
  {
    Object& wall = MovingBox(root, "SlidingWall", {-3, 0.6f, 22}, {3, 1.2f, 0.8f}, colors::kBumper);
    auto& slide = wall.AddComponent<MovingBouncePart>();
    slide.minX = -4;
    slide.maxX = 4;
    slide.speed = 3;
    slide.waitTimeOnMin = 0.5f;
    slide.waitTimeOnMax = 0.5f;
    auto& bounce = wall.AddComponent<BounceCube>();
    bounce.particle = BumperSpark();
    bounce.fixedDir = {0, 0.4f, -1};
    bounce.force = 0.8f;
  }
  Bouncer(root, "BallLeft", {-4, 0.9f, 26}, 1.8f);
  Bouncer(root, "BallRight", {4, 0.9f, 26}, 1.8f);
  CheckpointGate(root, "Checkpoint1", {0, 1.5f, 28.5f}, {12, 3, 1});

  // The gate bridge: two bars swinging across it in turn.
  SolidBox(root, "Bridge", {0, -0.5f, 37}, {4, 1, 14}, colors::kFloor);
  {
    Object& hinge = Object::Create("GateA", &root);
    hinge.SetLocalPosition({-2.2f, 0, 34});
    hinge.AddComponent<Rigidbody>().SetKinematic(true);
    SolidBox(hinge, "Bar", {2.2f, 0.75f, 0}, {4.4f, 1.5f, 0.4f}, colors::kHazard);
    auto& swing = hinge.AddComponent<RotateObstacle>();
    swing.endRot = {0, -85, 0};
    swing.speed = 0.8f;
    swing.timeWaitOnStart = 1;
    swing.timeWaitOnEnd = 1.6f;
  }
  {
    Object& hinge = Object::Create("GateB", &root);
    hinge.SetLocalPosition({2.2f, 0, 40});
    hinge.AddComponent<Rigidbody>().SetKinematic(true);
    SolidBox(hinge, "Bar", {-2.2f, 0.75f, 0}, {4.4f, 1.5f, 0.4f}, colors::kHazard);
    auto& swing = hinge.AddComponent<RotateObstacle>();
    swing.endRot = {0, 85, 0};
    swing.speed = 0.8f;
    swing.progress = 0.5f;
    swing.timeWaitOnStart = 1;
    swing.timeWaitOnMiddle = 0.3f;
    swing.timeWaitOnEnd = 1.6f;
  }

  // Spinning bars, low enough to jump.
  SolidBox(root, "SpinDeck", {0, -0.5f, 50.5f}, {10, 1, 13}, colors::kFloor);
  {
    Object& spinners = Object::Create("Spinners", &root);
    MovingBox(spinners, "SpinnerA", {0, 0.55f, 48}, {5, 0.7f, 0.4f}, colors::kHazard);
    MovingBox(spinners, "SpinnerB", {0, 0.55f, 53.5f}, {5, 0.7f, 0.4f}, colors::kHazard, {0, 90, 0});
    auto& spin = spinners.AddComponent<PinkRotating>();
    spin.dirs = {2, -2};
  }
  CheckpointGate(root, "Checkpoint2", {0, 1.5f, 57.5f}, {10, 3, 1});

  // Slime, then the jump pads up the ledge.
  SolidBox(root, "SlimeRun", {0, -0.5f, 66.5f}, {10, 1, 19}, colors::kFloor);
  Decal(root, "SlimePuddle", {0, 0.01f, 63}, {10, 7}, colors::kSlime);
  Zone<SlimeSlowdown>(root, "Slime", {0, 1, 63}, {10, 2, 7});
  Decal(root, "PadStrip", {0, 0.01f, 72.5f}, {10, 2}, colors::kPad);
  Zone<AddPlayerMomentum>(root, "JumpPads", {0, 0.75f, 72.5f}, {10, 1.5f, 2}).momentum = {0, 14, 3};
  SolidBox(root, "Ledge", {0, 2.1f, 82}, {12, 1, 12}, colors::kStart);  // top 2.6, face at z 76
  FinishLine(root, {0, 4.1f, 85}, {12, 3, 1});

  auto& path = root.AddComponent<BotPath>();
  path.Add({0, 0, 6})
      .Add({-1.5f, 0, 12})
      .Add({1.5f, 0, 16})
      .Add({0, 0, 20})
      .Add({0, 0, 24})
      .Add({0, 0, 29})
      .Add({0, 0, 33})
      .Add({0, 0, 37})
      .Add({0, 0, 43})
      .Add({0, 0, 46.3f}, true)
      .Add({0, 0, 51.8f}, true)
      .Add({0, 0, 57})
      .Add({0, 0, 66})
      .Add({0, 0, 72.5f}, false, 0.8f)
      .Add({0, 2.6f, 79})
      .Add({0, 2.6f, 87});
}

}  // namespace scramble::content
