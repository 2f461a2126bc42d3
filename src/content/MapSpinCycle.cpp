// "Spin Cycle": a race up a conveyor slope, across a turning disc swept by a propeller, over a
// bridge of pendulum balls and past a last sweeper to the finish.
#include "content/MapTemplates.h"
#include "content/ObstacleKit.h"
#include "obstacles/ChangePlayerStepHeight.h"
#include "obstacles/MoveTexture.h"
#include "platform/rendering.h"

namespace scramble::content {

void BuildSpinCycle(Object& root) {
  auto& rules = RoundRules(root, {.name = "Spin Cycle",
                                  .type = "Race",
                                  .desc = "Ride the belt, keep your feet on the spinning disc and duck the swinging balls!",
                                  .picture = "Maps/SpinCycle",
                                  .roundTime = 120});
  // Higher kerbs climb without a jump on this course.
  Object::Create("Settings", &root).AddComponent<ChangePlayerStepHeight>().stepHeight = 0.3f;

  SolidBox(root, "Start", {0, -0.5f, 0}, {16, 1, 10}, colors::kStart);
  SpawnGrid(root, rules, {0, 0, 0});
  ConveyorRamp(root, "Conveyor", {0, 0, 5}, {0, 5, 17}, 6, 0.6f);
  SolidBox(root, "Landing", {0, 4.5f, 22}, {10, 1, 10}, colors::kFloor);
  CheckpointGate(root, "Checkpoint1", {0, 6.5f, 24}, {10, 3, 1});

  // The disc turns under a propeller arm that sweeps it the other way.
  TurningDisc(root, "Disc", {0, 0, 35}, 7.5f, 5, 30);
  Sweeper(root, "DiscSweeper", {0, 5, 35}, 7, 0.1f, 0.6f, -70, {0.6f, 0, 0});
  SolidBox(root, "Exit", {0, 4.5f, 47}, {8, 1, 8}, colors::kFloor);
  CheckpointGate(root, "Checkpoint2", {0, 6.5f, 47}, {8, 3, 1});

  // The pendulum bridge: balls swing across it, each in its own time.
  SolidBox(root, "PendulumBridge", {0, 4.5f, 60}, {4, 1, 18}, colors::kFloor);
  Pendulums(root, "Pendulums", {{0, 12.2f, 55}, {0, 12.2f, 59}, {0, 12.2f, 63}, {0, 12.2f, 67}}, 6, 1.8f,
            {-1, 0, 1, 0.5f});

  SolidBox(root, "FinishDeck", {0, 4.5f, 75}, {10, 1, 12}, colors::kFloor);
  Sweeper(root, "LastSweeper", {-5, 5, 75}, 6, 0.1f, 0.6f, 90, {-0.6f, 0, 0});
  FinishLine(root, {0, 6.5f, 79}, {10, 3, 1});

  // The river far below, flowing.
  Object& river = Decal(root, "River", {0, -6, 40}, {60, 100}, {0.25f, 0.55f, 0.85f, 1}, "Water");
  river.AddComponent<MoveTexture>().move = {0, 0.3f};

  auto& path = root.AddComponent<BotPath>();
  path.Add({0, 0, 4.5f})
      .Add({0, 2.5f, 11})
      .Add({0, 5, 18.5f})
      .Add({0, 5, 26})
      .Add({0, 5, 31})
      .Add({0, 5, 35}, false, 2)
      .Add({0, 5, 40})
      .Add({0, 5, 44})
      .Add({0, 5, 51.5f})
      .Add({0, 5, 57})
      .Add({0, 5, 61})
      .Add({0, 5, 65})
      .Add({0, 5, 69.5f})
      .Add({0, 5, 75})
      .Add({0, 5, 80.5f});
}

}  // namespace scramble::content
