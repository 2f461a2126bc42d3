/*
 * Moves the camera along one or two straight legs, both driven by `progress`; `showPlayers` marks
 * the switch to the second.
 */
#include "avatar/PreGameCamera.h"

#include "platform/app.h"

namespace scramble {

void PreGameCamera::Awake() {
  startPos = object().position();
  startRot = object().eulerAngles();
}

void PreGameCamera::Update() {
  const float dt = Time::deltaTime();
  timeToShow -= dt;
  if (timeToShow > 0) return;

  Object& self = object();
  if (!showPlayers) {
    // Euler angles blend component by component, as the editor values are written.
    self.SetEulerAngles(Lerp(startRot, endRot, progress));
    self.SetPosition(Lerp(startPos, endPos, progress));
    // Grows after the pose is set, so the first frame shows the exact start pose. At speed 10 a
    // leg lasts about 0.1 s.
    progress += dt * speed;
    if (progress <= 1 || !secondPhase) return;
    showPlayers = true;
    progress = 0;
    self.SetPositionAndRotation(secondPhase_StartPos, IdentityRotation());
  }
  self.SetPosition(Lerp(secondPhase_StartPos, secondPhase_EndPos, progress));
  progress += dt * speed;
}

}  // namespace scramble
