#include "platform/rendering/ParticleSystem.h"

#include "platform/app.h"
#include "platform/engine.h"

namespace scramble {

void ParticleSystem::Play() {
  // The object's state rather than isActiveAndEnabled(): a component's Awake may start an effect
  // on its object before the system's own OnEnable has run.
  if (!enabled() || !object().activeInHierarchy() || object().isDestroying()) {
    Debug::LogWarning("ParticleSystem on \"" + name() +
                      "\" cannot play while its object is hidden or the system is disabled; "
                      "show it first");
    return;
  }
  playing_ = true;
  playedAt_ = world().time();
  ++playCount_;
}

void ParticleSystem::Stop() { playing_ = false; }

bool ParticleSystem::isPlaying() const {
  if (!playing_) return false;
  return loop || world().time() < playedAt_ + duration;
}

void ParticleSystem::OnEnable() {
  if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() { Stop(); }

}  // namespace scramble
