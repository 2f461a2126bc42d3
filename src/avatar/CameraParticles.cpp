/*
 * Collects the particle systems under the local avatar's camera rig at creation and lets static
 * callers start one by index through the registered instance.
 */
#include "avatar/CameraParticles.h"

#include "platform/rendering.h"
#include "platform/room.h"

namespace scramble {

void CameraParticles::Awake() {
  const NetView* view = object().root().GetComponent<NetView>();
  if (!view || !view->isMine()) return;
  camParticles.set(Ref<CameraParticles>(this));
  particleSystems.clear();
  for (std::size_t i = 0; i < object().childCount(); ++i) {
    particleSystems.emplace_back(object().GetChild(i)->GetComponent<ParticleSystem>());
  }
}

void CameraParticles::ShowParticles(int id) {
  CameraParticles* instance = camParticles.get().get();
  // With three effects, ids 0 to 2 pass; -1 and 3 return before the list is indexed.
  if (!instance || id < 0 || id >= static_cast<int>(instance->particleSystems.size())) return;
  if (ParticleSystem* system = instance->particleSystems[id].get()) system->Play();
}

}  // namespace scramble
