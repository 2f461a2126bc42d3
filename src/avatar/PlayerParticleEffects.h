#pragma once
/// `PlayerParticleEffects`: the jump dust of an avatar.
///
/// On the owner's peer the dust comes from a pool of two instances of `jumpParticle`, created
/// once before the avatar's first frame, so jumping creates no objects. A remote copy creates a
/// new `jumpParticleOtherPlayers` for each jump (when `useRemote`); that effect removes itself.

#include "platform/engine.h"

#include <vector>

namespace scramble {

class NetView;

class PlayerParticleEffects : public Component {
 public:
  /// The owner's jump dust (editor-set).
  Template jumpParticle;
  /// Where the dust appears, from the avatar's position.
  Vector3 offset{0, 0.2f, 0};
  /// Show dust for remote avatars too.
  bool useRemote = true;
  /// The dust shown for remote avatars (editor-set).
  Template jumpParticleOtherPlayers;
  /// Owner only: the two reused dust instances.
  std::vector<Ref<Object>> pool;
  /// Pool cursor: the instance used by the last jump.
  int current = 0;
  /// The avatar's view.
  Ref<NetView> pView;

  static constexpr int kPoolSize = 2;

  void Awake() override;
  void Start() override;
  /// Shows the dust of one jump; called by the avatar's audio component on every jump.
  void OnJumpParticle();

 private:
  bool IsMine() const;
};

}  // namespace scramble
