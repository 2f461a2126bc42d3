/*
 * Searches every frame until a walker turns up, then writes both settings and stays idle once
 * `changed` is set.
 */
#include "obstacles/ChangePlayerJump.h"

#include "platform/movement.h"

namespace scramble {

void ChangePlayerJump::Update() {
  if (changed) return;
  WalkerController* walker = FindObjectOfType<WalkerController>();
  if (!walker) return;
  changed = true;
  walker->jumpSpeed = jumpSpeed;
  if (GroundSensor* sensor = FindObjectOfType<GroundSensor>()) sensor->stepHeightRatio = stepHeightRatio;
}

}  // namespace scramble
