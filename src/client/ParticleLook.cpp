/*
 * Works out where the particles of one system are at a given age, as a pure function of the
 * emitter. Nothing is simulated or stored from frame to frame: each particle's random traits are
 * drawn anew from a seed, and its position follows from its age in closed form. PlaceParticles
 * sends confetti to PlaceConfetti and treats the rest as drops.
 */
#include "client/ParticleLook.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

namespace scramble::client {

namespace {

constexpr int kDropsPerSystem = 28;
constexpr int kConfettiPieces = 120;

/// Bright paper colours for confetti.
constexpr std::array<Color, 7> kConfettiColours{{{0.98f, 0.25f, 0.35f, 1}, {1.0f, 0.8f, 0.15f, 1}, {0.2f, 0.8f, 0.35f, 1},
                                                 {0.2f, 0.55f, 1.0f, 1}, {0.7f, 0.35f, 0.95f, 1}, {1.0f, 0.5f, 0.15f, 1},
                                                 {0.15f, 0.85f, 0.9f, 1}}};

std::uint32_t Hash(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352d;
  x ^= x >> 15;
  x *= 0x846ca68b;
  x ^= x >> 16;
  return x;
}

// Steps the state and returns a number from 0 to 1, both included; 24 bits fit a float exactly.
// Adding or removing a draw shifts the later values of that particle.
float Unit(std::uint32_t& state) {
  state = Hash(state + 0x9e3779b9u);
  return static_cast<float>(state & 0xffffff) / static_cast<float>(0xffffff);
}

std::uint32_t NameSeed(std::string_view name) {
  std::uint32_t h = 2166136261u;
  // The cast keeps bytes above 127 from depending on whether char is signed.
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

void PlaceConfetti(const ParticleEmitter& e, std::vector<Particle>& out) {
  const std::uint32_t seed = NameSeed(e.name) ^ Hash(static_cast<std::uint32_t>(e.playCount));
  const float life = std::max(e.duration, 1.5f) + 1.0f;
  for (int i = 0; i < kConfettiPieces; ++i) {
    std::uint32_t state = seed ^ Hash(static_cast<std::uint32_t>(i * 7919 + 1));
    const float t = e.age - Unit(state) * 0.3f;
    // Pieces start up to 0.3 seconds apart; one that has not started yet, or is past its life, is
    // left out.
    if (t < 0 || t > life) continue;
    const glm::vec3 dir = glm::normalize(glm::vec3(Unit(state) - 0.5f, Unit(state) * 0.9f + 0.6f, Unit(state) - 0.5f));
    const float speed = 4.0f + 4.0f * Unit(state);
    // Air stops the burst within a second; then each piece sinks slowly, swaying.
    const float travelled = speed * (1 - std::exp(-2.5f * t)) / 2.5f;
    const float sway = std::sin(t * (3 + 2 * Unit(state)) + Unit(state) * 6.28f) * 0.35f;
    Color c = kConfettiColours[static_cast<std::size_t>(i) % kConfettiColours.size()];
    c.a = std::clamp((life - t) / 0.5f, 0.0f, 1.0f);
    const float size = 0.16f + 0.06f * Unit(state);
    // At least 0.3, so a piece never has the 0 that marks a round drop.
    const float spin = 0.3f + t * (4 + 6 * Unit(state)) + Unit(state) * 6.28f;
    out.push_back(Particle{e.origin + dir * travelled + glm::vec3(sway, -0.9f * t, sway * 0.5f), c, size, spin});
  }
}

}  // namespace

bool IsConfetti(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("confetti") != std::string::npos;
}

void PlaceParticles(const ParticleEmitter& e, std::vector<Particle>& out) {
  if (!std::isfinite(e.age) || e.age < 0) return;
  if (IsConfetti(e.name)) {
    PlaceConfetti(e, out);
    return;
  }
  const float life = std::max(0.3f, std::min(e.duration, 2.0f));
  for (int i = 0; i < kDropsPerSystem; ++i) {
    // Steps of 131 exceed the 28 drops, so plays do not share numbers: play 1 uses 131 to 158,
    // play 2 starts at 262.
    std::uint32_t state = NameSeed(e.name) ^ Hash(static_cast<std::uint32_t>(e.playCount * 131 + i));
    // Each particle is born at its own moment of the play and lives `life` seconds; looping
    // and long effects keep re-emitting.
    const float born = Unit(state) * std::max(e.duration - life, 0.0f) + Unit(state) * 0.25f;
    float t = e.age - born;
    // With a duration of 5, life is 2: a drop born at 1.5 is 2.5 old at age 4 and wraps to 0.5.
    if (e.loop || e.duration > life) t = std::fmod(std::max(t, 0.0f), life);
    if (t < 0 || t > life) continue;
    const glm::vec3 dir = glm::normalize(glm::vec3(Unit(state) - 0.5f, Unit(state) * 0.8f + 0.4f, Unit(state) - 0.5f));
    const float speed = 1.5f + 2.5f * Unit(state);
    Color c = e.color;
    c.a *= 1 - t / life;
    out.push_back(Particle{e.origin + dir * speed * t + glm::vec3(0, -2.0f * t * t, 0), c, 0.12f + 0.1f * Unit(state), 0});
  }
}

}  // namespace scramble::client
