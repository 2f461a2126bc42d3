// The bots' map tactics on hex floors: from plate to plate over intact plates of the floor it
// stands on, towards the middle.
#include "bots/MapTactics.h"

#include "bots/MapTacticsKit.h"

#include "avatar/PlayerNetManager.h"
#include "maps/HexTable.h"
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

std::optional<MapTactics::Aim> MapTactics::Hex(const BotSense& sense) {
  HexTable* table = FindObjectOfType<HexTable>();
  if (!table) return std::nullopt;
  ForgetOtherRounds(table);
  const BotPath* path = FindObjectOfType<BotPath>();
  const Vector3 centre = path ? path->WorldSafeCentre() : Vector3(0, 0, 0);
  const float safe = path ? path->safeRadius : 10;

  auto plateTop = [&](int i) { return table->hexs[i]->object().position() + Vector3(0, kPlateHalfThickness, 0); };
  const bool keep = hexTarget_ >= 0 && table->IsIntact(hexTarget_) && sense.time - hexSince_ < 2.0f &&
                    FlatDistance(plateTop(hexTarget_), sense.position) > 0.5f;
  if (!keep) {
    // The next plate: an intact neighbour on this floor, nearer the middle rather than not,
    // and not one somebody else is on.
    std::vector<Vector3> others;
    for (PlayerNetManager* avatar : FindObjectsOfType<PlayerNetManager>()) {
      const Vector3 at = avatar->object().position();
      if (FlatDistance(at, sense.position) > 0.3f && FlatDistance(at, sense.position) < 8) others.push_back(at);
    }
    // Plate spacing: the distance from the plate underfoot to its nearest neighbour.
    int under = -1;
    float underDistance = 1e9f, spacing = 1e9f;
    for (int i = 0; i < static_cast<int>(table->hexs.size()); ++i) {
      if (!table->hexs[i]) continue;
      const Vector3 top = plateTop(i);
      if (std::abs(top.y - sense.position.y) > 1.0f) continue;
      const float d = FlatDistance(top, sense.position);
      if (d < underDistance) {
        underDistance = d;
        under = i;
      }
    }
    if (under >= 0) {
      for (int i = 0; i < static_cast<int>(table->hexs.size()); ++i) {
        if (i == under || !table->hexs[i]) continue;
        const Vector3 top = plateTop(i);
        if (std::abs(top.y - plateTop(under).y) > 0.1f) continue;
        spacing = std::min(spacing, FlatDistance(top, plateTop(under)));
      }
    }
    // Neighbours of the plate underfoot first (the way there crosses no hole), then any intact
    // plate of this floor not too far.
    int best = -1;
    float bestScore = std::numeric_limits<float>::max();
    const Vector3 from = under >= 0 ? plateTop(under) : sense.position;
    for (const auto& [near, far, inside] : {std::tuple{0.5f, 1.25f, true}, std::tuple{0.5f, 1.25f, false},
                                            std::tuple{1.25f, 3.0f, false}}) {
      for (int i = 0; i < static_cast<int>(table->hexs.size()); ++i) {
        if (i == under || !table->IsIntact(i)) continue;
        const Vector3 top = plateTop(i);
        if (std::abs(top.y - sense.position.y) > 1.0f) continue;
        const float d = FlatDistance(top, from) / std::min(spacing, 10.0f);
        if (d < near || d > far) continue;
        const float fromCentre = FlatDistance(top, centre);
        if (inside && fromCentre > safe) continue;
        float crowd = 0;
        for (const Vector3& o : others) crowd += std::abs(o.y - top.y) < 1.5f && FlatDistance(o, top) < 2.5f ? 2.0f : 0.0f;
        const float score = fromCentre * 0.1f + d + crowd + Random::Range(0.0f, 1.5f);
        if (score < bestScore) {
          bestScore = score;
          best = i;
        }
      }
      if (best >= 0) break;
    }
    hexTarget_ = best;
    hexSince_ = sense.time;
  }
  if (hexTarget_ < 0) return Aim{centre, 0.6f, false};
  return Aim{plateTop(hexTarget_), 0.55f, false};
}

}  // namespace scramble::bots
