/*
 * Plays a random clip for each movement event, choosing the playback path by who owns the avatar.
 * Jumps also set state on the network component and trigger the dust effect.
 */
#include "avatar/PlayerAudio.h"

#include "avatar/PlayerNetManager.h"
#include "avatar/PlayerParticleEffects.h"
#include "platform/app.h"

namespace scramble {

void PlayerAudio::Awake() {
  if (!audioSource) audioSource = GetComponent<AudioSource>();
  if (!playerNetManager) playerNetManager = GetComponent<PlayerNetManager>();
  if (!playerParticleEffects) playerParticleEffects = GetComponent<PlayerParticleEffects>();
}

// An avatar without a network component or view counts as local, so its sounds take the owner's
// path.
bool PlayerAudio::OwnedLocally() const {
  // Only the owner's copy keeps the movement controller.
  const PlayerNetManager* net = playerNetManager.get();
  const NetView* view = net ? net->pView.get() : nullptr;
  return view ? view->isMine() : true;
}

// Returns a pointer into the given list, or null when it is empty, so callers must test it before
// playing.
const AudioClip* PlayerAudio::Pick(const std::vector<AudioClip>& clips) const {
  if (clips.empty()) return nullptr;
  return &clips[Random::Range(0, static_cast<int>(clips.size()))];
}

void PlayerAudio::PlayAsCurrent(const AudioClip& clip) {
  if (AudioSource* source = audioSource.get()) {
    source->SetClip(clip);
    source->Play();
  }
}

void PlayerAudio::OnJump(const Vector3&) {
  const AudioClip* clip = Pick(jumpClips);
  // Runs before the ownership branch and without looking at the clip, so an empty jump list still
  // gives dust.
  if (PlayerParticleEffects* dust = playerParticleEffects.get()) dust->OnJumpParticle();
  if (!OwnedLocally()) {
    if (clip) PlayAsCurrent(*clip);
    return;
  }
  // Set even when no clip was picked, since the jump itself has to be recorded.
  if (PlayerNetManager* net = playerNetManager.get()) {
    net->lastTimeJump = Time::time();
    net->jumpSound = true;
  }
  if (clip && audioSource) audioSource->PlayOneShot(*clip, clipVolume);
}

void PlayerAudio::OnLand(const Vector3&) {
  const AudioClip* clip = Pick(landClips);
  if (!clip) return;
  if (!OwnedLocally()) {
    PlayAsCurrent(*clip);
  } else if (audioSource) {
    audioSource->PlayOneShot(*clip, clipVolume);
  }
}

void PlayerAudio::OnFootstep() {
  if (const AudioClip* clip = Pick(footstepClips); clip && audioSource) {
    audioSource->PlayOneShot(*clip, clipVolume);
  }
}

void PlayerAudio::OnHit() {
  if (const AudioClip* clip = Pick(hitClips)) PlayAsCurrent(*clip);
}

}  // namespace scramble
