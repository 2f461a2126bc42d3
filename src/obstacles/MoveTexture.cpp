/*
 * Finds the renderer once and advances its texture offset by frame time, so the scroll speed does
 * not depend on the frame rate.
 */
#include "obstacles/MoveTexture.h"

#include "platform/app.h"
#include "platform/rendering.h"

namespace scramble {

void MoveTexture::Awake() { mr = GetComponent<MeshRenderer>(); }

void MoveTexture::Update() {
  if (MeshRenderer* renderer = mr.get()) renderer->material().mainTextureOffset += move * Time::deltaTime();
}

}  // namespace scramble
