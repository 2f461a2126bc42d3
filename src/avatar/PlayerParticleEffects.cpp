#include "avatar/PlayerParticleEffects.h"

#include "platform/rendering.h"
#include "platform/room.h"

namespace scramble {

void PlayerParticleEffects::Awake() {
  // Taken at creation rather than at the first frame: a remote copy's first jump can arrive in
  // the stream before its first frame.
  pView = object().root().GetComponent<NetView>();
}

void PlayerParticleEffects::Start() {
  if (!IsMine() || !jumpParticle) return;
  pool.clear();
  for (int i = 0; i < kPoolSize; ++i) pool.emplace_back(Instantiate(jumpParticle));
}

bool PlayerParticleEffects::IsMine() const {
  const NetView* view = pView.get();
  return view && view->isMine();
}

void PlayerParticleEffects::OnJumpParticle() {
  const Vector3 at = object().position() + offset;
  if (IsMine()) {
    if (pool.empty()) return;
    current = (current + 1) % static_cast<int>(pool.size());
    Object* dust = pool[current].get();
    if (!dust) return;
    dust->SetPosition(at);
    if (ParticleSystem* system = dust->GetComponentInChildren<ParticleSystem>()) system->Play();
    return;
  }
  if (useRemote && jumpParticleOtherPlayers) {
    Instantiate(jumpParticleOtherPlayers, at, IdentityRotation());
  }
}

}  // namespace scramble
