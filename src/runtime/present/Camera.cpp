#include "platform/rendering/Camera.h"

#include "platform/engine.h"

#include <algorithm>

namespace scramble {

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> cameras;
  for (Camera* c : FindObjectsOfType<Camera>()) {
    if (c->isDrawing()) cameras.push_back(c);
  }
  // Stable: cameras of equal depth keep hierarchy order, so the draw order never flickers.
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return cameras;
}

Camera* Camera::main() {
  Camera* best = nullptr;
  for (Camera* c : allCameras()) {
    if (c->CompareTag("MainCamera")) best = c;
  }
  return best;
}

}  // namespace scramble
