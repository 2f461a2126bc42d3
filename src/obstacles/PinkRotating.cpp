/*
 * Collects the direct children once at creation, then each frame turns those that have a
 * multiplier. Each turn goes through the rider helper, so the local avatar standing on a child is
 * carried with it.
 */
#include "obstacles/PinkRotating.h"

#include "platform/app.h"

#include <string>

namespace scramble {

void PinkRotating::Awake() {
  childs.clear();
  for (std::size_t i = 0; i < object().childCount(); ++i) childs.emplace_back(object().GetChild(i));
  if (dirs.size() < childs.size()) {
    Debug::LogError("PinkRotating on \"" + object().name() + "\" has " + std::to_string(childs.size()) +
                    " children but " + std::to_string(dirs.size()) +
                    " entries in dirs; the children without one stand still");
  }
}

void PinkRotating::Update() {
  const std::size_t n = std::min(childs.size(), dirs.size());
  for (std::size_t i = 0; i < n; ++i) {
    Object* child = childs[i].get();
    if (!child) continue;
    // With the default speed, a multiplier of -2 gives 0.5 × -2 × 90 = -90 degrees per second.
    const float degrees = Time::deltaTime() * speed * static_cast<float>(dirs[i]) * kDegreesPerUnit;
    rider_.Move(*child, [&] { child->SetRotation(child->rotation() * AngleAxis(degrees, vec3::up)); });
  }
}

}  // namespace scramble
