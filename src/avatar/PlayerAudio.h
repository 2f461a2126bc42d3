#pragma once
/// `PlayerAudio`: the avatar's sounds, the movement package's `WalkerAudio` with its clips.
///
/// On the owner's copy the walker controller calls the jump and landing hooks; on remote copies
/// the state stream does (`PlayerNetManager`), and only there the hit sound plays. The owner
/// plays its clips once over the source at `clipVolume` and raises the jump flag that the stream
/// carries to the other peers; a remote copy makes the clip its source's current clip and plays
/// it. Every jump also shows the jump dust (`PlayerParticleEffects.OnJumpParticle`).

#include "platform/audio.h"
#include "platform/movement.h"

#include <vector>

namespace scramble {

class PlayerNetManager;
class PlayerParticleEffects;

class PlayerAudio : public WalkerAudio {
 public:
  // --- editor-set ---------------------------------------------------------------------------
  std::vector<AudioClip> footstepClips;
  std::vector<AudioClip> jumpClips;
  std::vector<AudioClip> landClips;
  std::vector<AudioClip> hitClips;
  /// Volume scale of the owner's one-shot clips.
  float clipVolume = 0.8f;
  /// The source that plays the clips (on the avatar).
  Ref<AudioSource> audioSource;
  Ref<PlayerNetManager> playerNetManager;
  Ref<PlayerParticleEffects> playerParticleEffects;

  void Awake() override;

  /// A jump: a random jump clip and the jump dust.
  void OnJump(const Vector3& velocity) override;
  /// Coming down on the ground: a random landing clip.
  void OnLand(const Vector3& velocity) override;
  void OnFootstep() override;
  /// A hit: a random hit clip as the source's current clip (remote copies only call it).
  void OnHit() override;

 private:
  bool OwnedLocally() const;
  const AudioClip* Pick(const std::vector<AudioClip>& clips) const;
  void PlayAsCurrent(const AudioClip& clip);
};

}  // namespace scramble
