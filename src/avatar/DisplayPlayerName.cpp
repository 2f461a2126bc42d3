/*
 * Turns the label towards a cached camera and searches the scene only while that reference is
 * empty.
 */
#include "avatar/DisplayPlayerName.h"

#include "avatar/PlayerCamera.h"

namespace scramble {

void DisplayPlayerName::Update() {
  if (!world().presented()) return;  // no one sees the label
  if (Object* cam = camT.get()) {
    Object& label = object();
    label.LookAt(cam->position());
    // LookAt can also pitch the label; keeping only the yaw holds it upright.
    label.SetEulerAngles({0, label.eulerAngles().y, 0});
    return;
  }
  if (PlayerCamera* found = FindObjectOfType<PlayerCamera>()) camT = &found->object();
}

}  // namespace scramble
