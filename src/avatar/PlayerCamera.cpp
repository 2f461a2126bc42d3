#include "avatar/PlayerCamera.h"

#include "platform/movement.h"
#include "platform/rendering.h"

namespace scramble {

void PlayerCamera::Awake() {
  // A remote copy loses its rig in the same frame; only the local avatar keeps a controller.
  if (object().isDestroying()) return;
  if (!object().root().GetComponent<WalkerController>()) return;
  if (Camera* cam = GetComponent<Camera>()) cam->SetEnabled(false);
  Invoke("Enable", kSelfEnableDelay);
}

void PlayerCamera::Enable() {
  if (Camera* cam = GetComponent<Camera>()) cam->SetEnabled(true);
}

const MethodTable* PlayerCamera::Methods() const {
  static const MethodTable table =
      MethodTable::Of<PlayerCamera>().Invokable("Enable", &PlayerCamera::Enable);
  return &table;
}

}  // namespace scramble
