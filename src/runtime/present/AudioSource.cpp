/*
 * Tracks what a source is playing by the game clock and reports each start to the world's
 * AudioService, which keeps the history. Immediate and delayed starts both end in StartNow; a
 * delayed one waits in the service until a frame reaches its time.
 */
#include "platform/audio/AudioSource.h"

#include "platform/app.h"
#include "platform/engine.h"
#include "runtime/present/AudioService.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace scramble {

namespace {

// The object's state rather than isActiveAndEnabled(): a component's Awake may start a sound
// on its object before the source's own OnEnable has run.
bool CanSound(const AudioSource& s) {
  return s.enabled() && s.object().activeInHierarchy() && !s.object().isDestroying();
}

bool Refused(const AudioSource& s, const char* what) {
  if (CanSound(s)) return false;
  Debug::LogWarning(std::string("AudioSource on \"") + s.name() + "\" cannot " + what +
                    " while its object is hidden or the source is disabled; show it first");
  return true;
}

}  // namespace

void AudioSource::SetClip(std::optional<AudioClip> clip) {
  // A pending delayed start survives the change and uses whichever clip is set when it falls due.
  playing_ = false;
  clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
  if (!std::isfinite(volume)) {
    Debug::LogError("AudioSource on \"" + name() +
                    "\": the volume must be a finite value in [0, 1]; keeping " +
                    std::to_string(volume_));
    return;
  }
  volume_ = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::StartNow(double at) {
  // Clearing the time cancels any pending delay, since the service drops entries without one.
  scheduledAt_.reset();
  if (!clip_) return;
  playing_ = true;
  // For a delayed start this is the due time, not the frame time: due at 2.0 and started at 2.01,
  // a 1-second clip still ends at 3.0.
  startedAt_ = at;
  AudioService::Of(world()).Record(*this, *clip_, at, volume_, false);
}

void AudioSource::Play() {
  if (Refused(*this, "play")) return;
  StartNow(world().time());
}

void AudioSource::PlayDelayed(float seconds) {
  if (Refused(*this, "play")) return;
  if (!std::isfinite(seconds)) {
    Debug::LogError("AudioSource on \"" + name() + "\": PlayDelayed needs a finite delay");
    return;
  }
  if (seconds <= 0) {
    StartNow(world().time());
    return;
  }
  playing_ = false;
  // A second call replaces the first: at time 10, delays of 1 and then 3 give a single start at
  // 13.
  scheduledAt_ = world().time() + seconds;
  AudioService::Of(world()).Schedule(*this);
}

void AudioSource::PlayOneShot(const AudioClip& clip, float volumeScale) {
  if (Refused(*this, "play a one-shot")) return;
  const float scale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f;
  // Leaves the playing state alone, so isPlaying does not report one-shots.
  AudioService::Of(world()).Record(*this, clip, world().time(), volume_ * scale, true);
}

void AudioSource::Stop() {
  playing_ = false;
  scheduledAt_.reset();
}

bool AudioSource::isPlaying() const {
  if (!playing_ || !clip_) return false;
  // The end is computed, not stored: a 2-second clip started at 10 counts as playing until just
  // before 12.
  return loop || world().time() < startedAt_ + clip_->length;
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

// Also drops a pending start, which StartNow would otherwise carry out without checking for a
// hidden object.
void AudioSource::OnDisable() { Stop(); }

}  // namespace scramble
