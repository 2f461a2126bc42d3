#pragma once
/// `CameraParticles`: the particle effects carried by the local avatar's camera rig, one per
/// direct child in child order. Child 0 is the win effect that the winner screen plays.
///
/// Only the copy on the locally owned avatar registers itself as the class-wide `camParticles`;
/// each new local avatar replaces the previous one.

#include "platform/engine.h"

#include <vector>

namespace scramble {

class ParticleSystem;

class CameraParticles : public Component {
 public:
  /// The particle system of each direct child, in child order (empty where a child has none).
  std::vector<Ref<ParticleSystem>> particleSystems;

  /// The instance of the local avatar, one per world.
  static inline PerWorld<Ref<CameraParticles>> camParticles;

  /// Registers and collects the effects when the avatar is the local one.
  void Awake() override;

  /// Plays effect `id` of the registered instance. Without an instance, or with an id outside
  /// its list, nothing plays.
  static void ShowParticles(int id);
};

}  // namespace scramble
