// The bots' map tactics on fruit rain: keep away from fruit coming at it, and from the
// edges.
#include "bots/MapTactics.h"

#include "bots/MapTacticsKit.h"

#include "maps/SpawnFruits.h"
#include "match/BotPath.h"
#include "platform/app.h"
#include "platform/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace scramble::bots {

using namespace tactics;

std::optional<MapTactics::Aim> MapTactics::Fruit(const BotSense& sense) {
  SpawnFruits* launcher = FindObjectOfType<SpawnFruits>();
  if (!launcher) return std::nullopt;
  const BotPath* path = FindObjectOfType<BotPath>();
  const Vector3 centre = path ? path->WorldSafeCentre() : Vector3(0, 0, 0);
  const float safe = path ? path->safeRadius : 8;
  const Vector3& p = sense.position;

  // Pushes add up over the live fruit, so two on opposite sides can cancel out.
  Vector3 away{0, 0, 0};
  for (Object* fruit : launcher->LiveFruits()) {
    const Vector3 rel = Flat(p - fruit->position());
    const float d = Magnitude(rel);
    // The lower bound on d keeps the division by d below from blowing up when a fruit is right
    // overhead.
    if (d > 7 || d < 1e-3f || std::abs(fruit->position().y - p.y) > 4) continue;
    const Rigidbody* body = fruit->GetComponent<Rigidbody>();
    const float closing = body ? Dot(Flat(body->velocity()), rel / d) : 0;
    // Fruit that is not closing in counts only within 2.5 units.
    if (closing < 0.5f && d > 2.5f) continue;
    // Nearer and faster fruit pushes harder: at distance 2 closing at 4, the weight is (1 + 1) /
    // (1.2 + 0.5), about 1.18.
    away += rel / d * ((1 + std::max(closing, 0.0f) / 4) / (d * d * 0.3f + 0.5f));
  }
  const Vector3 fromCentre = Flat(p - centre);
  const float r = Magnitude(fromCentre);
  Vector3 home{0, 0, 0};
  // The pull home starts at 45% of the safe radius: with 8 that is 3.6, and at 5.6 from the centre
  // the pull is 1.
  if (r > safe * 0.45f) home = -fromCentre / r * ((r - safe * 0.45f) / safe * 4);
  const Vector3 want = away + home;
  if (Magnitude(want) < 0.15f) return std::nullopt;
  return Aim{p + Normalized(want) * 3.0f, 1, false};
}

}  // namespace scramble::bots
