#include "runtime/present/AudioService.h"

#include "platform/app.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace scramble {

void AudioService::Record(AudioSource& source, const AudioClip& clip, double at, float sourceVolume,
                          bool oneShot) {
  history.push_back(PlayedSound{at, clip.name, source.name(), Ref<AudioSource>(source), sourceVolume,
                                volume, oneShot});
  ++totalPlayed;
  // A long simulation plays sounds for hours; the newest entries are the ones worth reading.
  while (history.size() > AudioListener::kHistoryLimit) history.pop_front();
}

void AudioService::Schedule(AudioSource& source) {
  for (const Ref<AudioSource>& s : scheduled_) {
    if (s == &source) return;
  }
  scheduled_.emplace_back(source);
}

void AudioService::OnBeginFrame() {
  const double now = world_.time();
  // Take the due ones out first, then start them: starting writes the history, and the list
  // must not change under the loop that walks it.
  std::vector<std::pair<double, Ref<AudioSource>>> due;
  std::erase_if(scheduled_, [&](const Ref<AudioSource>& s) {
    AudioSource* source = s.get();
    if (!source || !source->scheduledAt_) return true;
    if (*source->scheduledAt_ > now) return false;
    due.emplace_back(*source->scheduledAt_, s);
    return true;
  });
  // Several sounds due in one frame go into the history in the order they were due.
  std::stable_sort(due.begin(), due.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [at, s] : due) {
    if (AudioSource* source = s.get()) source->StartNow(at);
  }
}

// --- AudioListener ---------------------------------------------------------------------------

float AudioListener::volume() { return AudioService::Of(World::Current()).volume; }

void AudioListener::SetVolume(float volume) {
  AudioService& audio = AudioService::Of(World::Current());
  if (!std::isfinite(volume)) {
    Debug::LogError("AudioListener: the master volume must be a finite value in [0, 1]; keeping " +
                    std::to_string(audio.volume));
    return;
  }
  audio.volume = std::clamp(volume, 0.0f, 1.0f);
}

const std::deque<PlayedSound>& AudioListener::History() {
  return AudioService::Of(World::Current()).history;
}

std::size_t AudioListener::TotalPlayed() { return AudioService::Of(World::Current()).totalPlayed; }

void AudioListener::ClearHistory() { AudioService::Of(World::Current()).history.clear(); }

}  // namespace scramble
