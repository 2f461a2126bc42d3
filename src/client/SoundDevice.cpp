/*
 * Makes samples for named clips and mixes them into an SDL audio stream. Update reads the sounds
 * newly added to the listener's history and queues a Voice for each audible one. Fill, run by SDL
 * on its own audio thread, adds the voices together and drops the finished ones. Both sides touch
 * voices_, so it is used under mutex_, while clips_, seen_ and started_ belong to Update alone.
 */
#include "client/SoundDevice.h"

#include "platform/engine.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <numbers>

namespace scramble::client {

namespace {

constexpr float kTau = 2 * std::numbers::pi_v<float>;
// Bounds the work done in one Fill call; at this count Update drops the oldest voice to make room.
constexpr std::size_t kMaxVoices = 48;

// Only the name is lowered, so the word must be given in lower case. It may match anywhere:
// "Footstep_01" contains "step".
bool Has(const std::string& name, std::string_view word) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find(word) != std::string::npos;
}

/// A cheap, repeatable noise.
struct Noise {
  std::uint32_t state;
  // The top 24 bits divided by 2^23 give 0 up to just under 2, so the result lies in [-1, 1).
  // Unsigned overflow of the state wraps and is intended.
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
  }
};

}  // namespace

std::vector<float> SynthesiseClip(const std::string& name, float seconds) {
  const float rate = SoundDevice::kSampleRate;
  // The seed depends on the name alone, so a clip sounds the same on every run.
  std::uint32_t seed = 17;
  for (char c : name) seed = seed * 31 + static_cast<unsigned char>(c);
  Noise noise{seed};
  const float variant = static_cast<float>(seed % 7) / 7.0f;  // Footstep_01 and _02 differ a little

  float length = std::clamp(seconds, 0.05f, 3.0f);
  enum class Kind { Step, Jump, Land, Hit, Break, Launch, Countdown, Win, Pop, Chime } kind = Kind::Chime;
  // The first match wins, so a name holding both "land" and "hit" becomes a Land. Most kinds cap
  // the length, while Win raises it to at least 1.2 s so that its four notes get 0.3 s each.
  if (Has(name, "step")) kind = Kind::Step, length = std::min(length, 0.12f);
  else if (Has(name, "jump")) kind = Kind::Jump, length = std::min(length, 0.3f);
  else if (Has(name, "land")) kind = Kind::Land, length = std::min(length, 0.2f);
  else if (Has(name, "hit") || Has(name, "punch") || Has(name, "bump")) kind = Kind::Hit, length = std::min(length, 0.35f);
  else if (Has(name, "break") || Has(name, "smoke") || Has(name, "crack") || Has(name, "fall")) kind = Kind::Break;
  else if (Has(name, "launch") || Has(name, "bounce") || Has(name, "spring")) kind = Kind::Launch, length = std::min(length, 0.6f);
  else if (Has(name, "count") || Has(name, "beep") || Has(name, "tick") || Has(name, "go")) kind = Kind::Countdown, length = std::min(length, 0.35f);
  else if (Has(name, "win") || Has(name, "qualif") || Has(name, "victory")) kind = Kind::Win, length = std::max(length, 1.2f);
  else if (Has(name, "pop") || Has(name, "click")) kind = Kind::Pop, length = std::min(length, 0.15f);
  else length = std::min(length, 0.5f);

  const std::size_t n = static_cast<std::size_t>(length * rate);
  std::vector<float> out(n);
  // The sweeps add up phase sample by sample, because sin(kTau * f * t) with a changing f would
  // not sound at the pitch f.
  float phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / rate;
    const float u = t / length;  // 0..1 through the clip
    float v = 0;
    switch (kind) {
      case Kind::Step: v = noise.Next() * std::exp(-t * 60) * 0.6f + std::sin(kTau * (90 + 30 * variant) * t) * std::exp(-t * 40) * 0.5f; break;
      case Kind::Jump: phase += kTau * (260 + 500 * u) / rate; v = std::sin(phase) * (1 - u) * 0.45f; break;
      case Kind::Land: v = std::sin(kTau * 70 * t) * std::exp(-t * 25) * 0.8f + noise.Next() * std::exp(-t * 50) * 0.3f; break;
      case Kind::Hit: v = noise.Next() * std::exp(-t * 22) * 0.55f + std::sin(kTau * 120 * t) * std::exp(-t * 12) * 0.5f; break;
      case Kind::Break: v = noise.Next() * std::exp(-t * 5) * (0.5f + 0.5f * std::sin(kTau * 23 * t)) * 0.5f; break;
      case Kind::Launch: phase += kTau * (150 + 900 * u * u) / rate; v = std::sin(phase) * std::sin(std::numbers::pi_v<float> * u) * 0.45f; break;
      // The level holds until u reaches 0.75, then falls evenly to zero.
      case Kind::Countdown: v = std::sin(kTau * (Has(name, "go") ? 1320.0f : 880.0f) * t) * std::min(1.0f, (1 - u) * 4) * 0.35f; break;
      case Kind::Win: {
        static constexpr float kNotes[4] = {523.25f, 659.25f, 783.99f, 1046.5f};
        // At u = 0.6, u * 4 is 2.4: note 2, with local = 0.4 of the way through it. The decay uses
        // local, so each note is struck afresh.
        const int note = std::min(3, static_cast<int>(u * 4));
        const float local = u * 4 - static_cast<float>(note);
        v = (std::sin(kTau * kNotes[note] * t) + 0.3f * std::sin(kTau * 2 * kNotes[note] * t)) * std::exp(-local * 2.5f) * 0.3f;
        break;
      }
      case Kind::Pop: phase += kTau * (900 - 600 * u) / rate; v = std::sin(phase) * std::exp(-t * 35) * 0.5f; break;
      case Kind::Chime: v = std::sin(kTau * (600 + 200 * variant) * t) * std::exp(-t * 8) * 0.3f; break;
    }
    // A few milliseconds of fade at both ends: no clicks.
    const float edge = std::min({1.0f, t * 400, (length - t) * 400});
    out[i] = std::clamp(v * edge, -1.0f, 1.0f);
  }
  return out;
}

namespace {
/// Keeps the audio libraries' own complaints (ALSA prints a dozen lines when a machine has no
/// sound card) off standard error while the device is looked for: the client says it once.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    // Redirects only when the old descriptor was saved; otherwise standard error could not be
    // brought back.
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    // Flushes while descriptor 2 may still point at /dev/null, so buffered complaints do not
    // appear after the restore.
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
    }
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};
}  // namespace

SoundDevice::SoundDevice() {
  std::string problem;
  {
    // This scope ends before the message below is printed, so the client's own line reaches the
    // real standard error.
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      problem = SDL_GetError();
    } else {
      SDL_AudioSpec want{};
      want.freq = kSampleRate;
      want.format = AUDIO_F32SYS;
      want.channels = 1;
      want.samples = 1024;
      want.callback = [](void* self, Uint8* stream, int bytes) { Fill(self, stream, bytes); };
      want.userdata = this;
      SDL_AudioSpec got{};
      // The last 0 allows no changes to the format, so SDL converts as needed and Fill can count
      // on mono floats at kSampleRate.
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
      if (device_ == 0) {
        problem = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
      }
    }
  }
  if (device_ == 0) {
    std::fprintf(stderr, "scramble: no audio device (%s); playing silent\n", problem.c_str());
    return;
  }
  // SDL opens devices paused; Fill is first called after this.
  SDL_PauseAudioDevice(device_, 0);
}

SoundDevice::~SoundDevice() {
  if (device_) {
    // Closing stops the callback before the mutex and voices it uses are destroyed.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SoundDevice::Fill(void* self, std::uint8_t* stream, int bytes) {
  auto& device = *static_cast<SoundDevice*>(self);
  float* out = reinterpret_cast<float*>(stream);
  const std::size_t n = static_cast<std::size_t>(bytes) / sizeof(float);
  // SDL does not clear the buffer, and the voices below add to what is there.
  std::fill(out, out + n, 0.0f);
  std::lock_guard lock(device.mutex_);
  for (Voice& v : device.voices_) {
    const std::vector<float>& s = *v.samples;
    for (std::size_t i = 0; i < n && v.at < s.size(); ++i, ++v.at) out[i] += s[v.at] * v.gain;
  }
  std::erase_if(device.voices_, [](const Voice& v) { return v.at >= v.samples->size(); });
  // Squeezes the sum into [-1, 1] smoothly where voices pile up: 2.0 becomes about 0.96.
  for (std::size_t i = 0; i < n; ++i) out[i] = std::tanh(out[i]);
}

void SoundDevice::Update(const Vector3& listener) {
  const std::size_t total = AudioListener::TotalPlayed();
  if (!started_) {
    // What played before the window opened is not replayed.
    started_ = true;
    seen_ = total;
    return;
  }
  if (total == seen_) return;
  const auto& history = AudioListener::History();
  // With seen_ at 10, a total of 14 and 3 entries in the history, the last 3 are played.
  const std::size_t fresh = std::min(total - seen_, history.size());
  // Moves on even without a device, so silent play builds up no backlog.
  seen_ = total;
  if (!device_) return;
  for (std::size_t i = history.size() - fresh; i < history.size(); ++i) {
    const PlayedSound& played = history[i];
    float gain = played.volume * played.masterVolume;
    if (AudioSource* source = played.source.get()) {
      const float distance = Distance(source->object().position(), listener);
      // Full gain up to 2 units away, then falling: at 14.5 units the factor is 1 / (1 + 0.08 *
      // 12.5) = 0.5.
      gain *= 1.0f / (1.0f + 0.08f * std::max(distance - 2.0f, 0.0f));
    }
    if (gain <= 0.01f) continue;
    float length = 1;
    // The source may hold another clip by now, so its length counts only when the names agree;
    // otherwise 1 s is used.
    if (played.source && played.source->clip() && played.source->clip()->name == played.clip) length = played.source->clip()->length;
    auto& clip = clips_[played.clip];
    // Synthesis runs before the lock is taken, so it cannot hold up the audio thread. The length
    // of the first use stays with the cached clip.
    if (!clip) clip = std::make_shared<const std::vector<float>>(SynthesiseClip(played.clip, length));
    std::lock_guard lock(mutex_);
    if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
    voices_.push_back(Voice{clip, 0, gain});
  }
}

}  // namespace scramble::client
