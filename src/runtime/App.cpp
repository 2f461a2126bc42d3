// The application services of platform/app.h, the developer log and the world's random source.

#include "platform/app.h"

#include "runtime/random/SystemRandom.h"
#include "runtime/World.h"

#include <cstdio>
#include <limits>

namespace scramble {

// --- developer log ---------------------------------------------------------------------------

void DevLog::Write(LogLevel level, std::string text, int frame) {
  // The echo must come before the push below, which moves the text away. Lines are stored whether
  // or not echo is on.
  if (echo_) {
    const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::fprintf(stderr, "%s%s%s\n", prefix_.c_str(), tag, text.c_str());
  }
  lines_.push_back(Line{level, std::move(text), frame});
}

bool DevLog::Contains(std::string_view text) const {
  for (const Line& line : lines_) {
    // A case-sensitive substring match; an empty text matches the first line, so it asks whether
    // anything was logged.
    if (line.text.find(text) != std::string::npos) return true;
  }
  return false;
}

bool DevLog::Contains(LogLevel level, std::string_view text) const {
  for (const Line& line : lines_) {
    if (line.level == level && line.text.find(text) != std::string::npos) return true;
  }
  return false;
}

int DevLog::CountLevel(LogLevel level) const {
  int n = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (const Line& line : lines_) n += line.level == level;
  return n;
}

void DevLog::SetEcho(bool echo, std::string prefix) {
  echo_ = echo;
  prefix_ = std::move(prefix);
}

// --- random numbers --------------------------------------------------------------------------
// xoshiro256** seeded through splitmix64: fast, well distributed, and the same sequence on
// every platform and standard library (std::uniform_*_distribution is not).

namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
  // Advances the caller's x through the reference, so repeated calls walk along the sequence.
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
// k must stay within 1 to 63, since shifting a 64-bit value by 64 is undefined.
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

// Fills the state with successive SplitMix outputs. Those differ from one another, so even seed 0
// can't produce the all-zero state, from which the generator would yield zeros forever.
void RandomSource::Seed(std::uint64_t seed) {
  for (auto& s : s_) s = SplitMix(seed);
}

std::uint64_t RandomSource::NextU64() {
  // The result comes from the state before the step. The updates below depend on their order, and
  // t must be taken before s_[1] changes.
  const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

int RandomSource::Range(int min, int maxExclusive) {
  // An empty or reversed range returns min without drawing, so the sequence does not advance.
  if (maxExclusive <= min) return min;
  // Widening first avoids int overflow: the full int range gives a span of 4294967295.
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
  // Rejection keeps every value equally likely whatever the span.
  const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % span;
  std::uint64_t r;
  do {
    // For a span of 6 the limit is 2^64 - 4, a multiple of 6, so just the top four values are
    // drawn again.
    r = NextU64();
  } while (r >= limit);
  // Range(-2, 3) has span 5, so the remainder 0 to 4 maps to -2 to 2.
  return static_cast<int>(min + static_cast<std::int64_t>(r % span));
}

float RandomSource::Value() {
  // 24 random bits over 2^24 - 1 so that both 0 and 1 can come out.
  return static_cast<float>(NextU64() >> 40) / static_cast<float>((1u << 24) - 1);
}

float RandomSource::Range(float min, float max) {
  // Reversed bounds are swapped here, unlike in the int version, and both ends can come out.
  if (max < min) std::swap(min, max);
  float v = min + (max - min) * Value();
  // Rounding in the line above may land slightly past max.
  return v > max ? max : v;
}

// --- static facades over the current world -------------------------------------------------

void Debug::Log(std::string_view text) { World::Current().impl().Info(std::string(text)); }
void Debug::LogWarning(std::string_view text) {
  World& w = World::Current();
  w.log().Write(LogLevel::Warning, std::string(text), w.frameCount());
}
void Debug::LogError(std::string_view text) { World::Current().impl().Error(std::string(text)); }

// These calls hold no state: each asks for the current world anew, so the answers follow whichever
// world is current.
float Time::time() { return static_cast<float>(World::Current().time()); }
float Time::deltaTime() { return World::Current().deltaTime(); }
float Time::unscaledDeltaTime() { return World::Current().unscaledDeltaTime(); }
float Time::fixedDeltaTime() { return World::Current().fixedDeltaTime(); }
float Time::timeScale() { return World::Current().timeScale(); }
void Time::SetTimeScale(float scale) { World::Current().SetTimeScale(scale); }
float Time::realtimeSinceStartup() { return static_cast<float>(World::Current().realtimeSinceStartup()); }
int Time::frameCount() { return World::Current().frameCount(); }

// The calls below draw from the same source, so an extra draw anywhere shifts the numbers that
// later callers get.
int Random::Range(int min, int maxExclusive) { return World::Current().random().Range(min, maxExclusive); }
float Random::Range(float min, float max) { return World::Current().random().Range(min, max); }
float Random::value() { return World::Current().random().Value(); }

std::string Guid::NewGuid() {
  WorldImpl& world = World::Current().impl();
  std::uint64_t hi = 0, lo = 0;
  // Without systemGuids the ids come from guidRandom, so the same generator state gives the same
  // ids. hi must be drawn before lo to keep that sequence.
  if (world.systemGuids) {
    hi = SystemRandomU64();
    lo = SystemRandomU64();
  } else {
    hi = world.guidRandom.NextU64();
    lo = world.guidRandom.NextU64();
  }
  // Makes the first digit of the third group a 4.
  hi = (hi & 0xffffffffffff0fffull) | 0x0000000000004000ull;  // version 4
  // Sets the top two bits to 10, so the fourth group starts with 8, 9, a or b.
  lo = (lo & 0x3fffffffffffffffull) | 0x8000000000000000ull;  // RFC 4122 variant
  // 32 hex digits, 4 dashes and the terminating null make 37.
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                static_cast<unsigned>((hi >> 16) & 0xffff), static_cast<unsigned>(hi & 0xffff),
                static_cast<unsigned>(lo >> 48),
                static_cast<unsigned long long>(lo & 0xffffffffffffull));
  return text;
}

void Application::OpenURL(std::string_view url) { World::Current().OpenURL(std::string(url)); }
void Application::Quit() { World::Current().Quit(); }
void Application::LoadLevel(int buildIndex) { World::Current().LoadScene(buildIndex); }

}  // namespace scramble
