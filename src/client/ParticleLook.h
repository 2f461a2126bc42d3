#pragma once
/// Where a playing particle system's particles are at a moment, without OpenGL: a fixed number
/// per play, each placed from a hash of the system's name, its play count and the particle's
/// number, so the same game state draws the same picture. Smoke, dust and bursts are round drops
/// in the system's colour thrown up and falling; confetti (a system whose name says so) is a burst
/// of paper pieces in bright colours that flutter down, turning.

#include "platform/math.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace scramble::client {

struct Particle {
  glm::vec3 position;
  Color color;     ///< alpha fades out at the end of its life
  float size;      ///< metres across
  float spin = 0;  ///< the paper's turn in radians; 0 for a round drop
};

/// What places one system's particles.
struct ParticleEmitter {
  std::string_view name;
  int playCount = 0;
  float age = 0;        ///< seconds since its last play
  float duration = 1;
  bool loop = false;
  Color color;
  glm::vec3 origin{0};
};

bool IsConfetti(std::string_view systemName);

/// Appends the emitter's live particles to `out`.
void PlaceParticles(const ParticleEmitter& emitter, std::vector<Particle>& out);

}  // namespace scramble::client
