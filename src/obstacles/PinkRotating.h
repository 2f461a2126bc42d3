#pragma once
/// `PinkRotating`: spins each direct child about its own up axis at `speed` × `dirs[i]` × 90
/// degrees per second (45° per second per unit of `dirs` at the default speed).
///
/// `dirs` holds one signed multiplier per child, in child order; a child without an entry
/// stands still (and the list's owner hears about it once, in the log). A local avatar standing
/// on a spinning child turns with it.

#include "obstacles/PlatformRider.h"
#include "platform/engine.h"

#include <vector>

namespace scramble {

class PinkRotating : public Component {
 public:
  std::vector<Ref<Object>> childs;  ///< the direct children, filled when created
  float speed = 0.5f;               ///< editor-set
  std::vector<int> dirs;            ///< editor-set: one multiplier per child

  static constexpr float kDegreesPerUnit = 90;

  void Awake() override;
  void Update() override;

 private:
  obstacles::PlatformRider rider_;
};

}  // namespace scramble
