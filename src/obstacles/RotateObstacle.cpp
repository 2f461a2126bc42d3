/*
 * Advances a phase between two rotations fixed at creation, reversing at both ends and holding
 * still while a pause timer runs.
 */
#include "obstacles/RotateObstacle.h"

#include "platform/app.h"

namespace scramble {

void RotateObstacle::Awake() {
  rot1 = Euler(startRot);
  rot2 = Euler(endRot);
  // Starting from the opposite direction lets the first pass take its middle pause.
  lastDirMiddleWait = -dir;
}

void RotateObstacle::Update() {
  if (waitT > 0) {
    waitT -= Time::deltaTime();
    return;
  }
  progress += Time::deltaTime() * speed * static_cast<float>(dir);
  if (((dir == -1 && progress < 0.5f) || (dir == 1 && progress > 0.5f)) && dir != lastDirMiddleWait) {
    lastDirMiddleWait = dir;
    waitT = timeWaitOnMiddle;
  }
  // Overshoot is dropped: 1.03 becomes exactly 1 before the way back starts.
  if (progress > 1) {
    progress = 1;
    dir = -dir;
    waitT = timeWaitOnEnd;
  } else if (progress < 0) {
    dir = -dir;
    progress = 0;
    waitT = timeWaitOnStart;
  }
  rider_.Move(object(), [&] { object().SetLocalRotation(Lerp(rot1, rot2, progress)); });
}

}  // namespace scramble
