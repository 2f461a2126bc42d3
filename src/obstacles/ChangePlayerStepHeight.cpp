/*
 * Searches for a ground sensor every frame until one exists, writes the ratio once and then stops.
 */
#include "obstacles/ChangePlayerStepHeight.h"

#include "platform/movement.h"

namespace scramble {

void ChangePlayerStepHeight::Update() {
  if (changed) return;
  GroundSensor* sensor = FindObjectOfType<GroundSensor>();
  if (!sensor) return;
  sensor->stepHeightRatio = stepHeight;
  changed = true;
}

}  // namespace scramble
