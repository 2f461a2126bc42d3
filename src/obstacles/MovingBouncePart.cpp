/*
 * Splits the local position into a fixed part and one travelled coordinate, then steps that
 * coordinate and rebuilds the position from both.
 */
#include "obstacles/MovingBouncePart.h"

#include "platform/app.h"

namespace scramble {

void MovingBouncePart::Awake() {
  axis_ = useYCoords ? vec3::up : vec3::right;
  const Vector3 p = object().localPosition();
  x = useYCoords ? p.y : p.x;
  // With X travel, a start at (-5, 2, 1) gives x = -5 and `defPos` = (0, 2, 1).
  defPos = p - axis_ * x;
}

void MovingBouncePart::Update() {
  if (waitT > 0) {
    waitT -= Time::deltaTime();
    return;
  }
  x += Time::deltaTime() * static_cast<float>(dir) * speed;
  if (x > maxX) {
    x = maxX;
    dir = -dir;
    waitT = waitTimeOnMax;
  } else if (x < minX) {
    x = minX;
    dir = -dir;
    waitT = waitTimeOnMin;
  }
  rider_.Move(object(), [&] { object().SetLocalPosition(defPos + axis_ * x); });
}

}  // namespace scramble
