// The bots' map tactics on tile fields: row by row over tiles seen holding, never over
// tiles seen shattering, with a jump over a hole where it cannot be walked round (holes of
// neighbouring rows that touch at their corners wall a field off for a walker).
#include "bots/MapTactics.h"

#include "bots/MapTacticsKit.h"

#include "maps/TileTable.h"
#include "platform/app.h"
#include "platform/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace scramble::bots {

using namespace tactics;

namespace {
/// What a jump over a hole costs on top of the tile it lands on: a walk is safer.
constexpr float kJumpCost = 2;
/// How far from the tile it jumps to it takes off (it watches for the moment every frame): a
/// jump at a run carries some 4.5 units, and it steers onto the tile's middle in the air.
constexpr float kTakeOffReach = 4.0f;
}  // namespace

std::optional<MapTactics::Aim> MapTactics::Tiles(const BotSense& sense) {
  TileTable* table = FindObjectOfType<TileTable>();
  if (!table || table->childs.empty()) return std::nullopt;
  ForgetOtherRounds(table);

  // What it sees: tiles gone are broken, tiles lit under somebody hold. Where a tile was it
  // remembers, so that the field keeps its rows and columns however many are gone.
  struct Seen {
    Vector3 top{};
    int row = -1;
    bool present = false;
    bool known = false;  // present, or remembered where it was
  };
  std::vector<Seen> tiles(table->childs.size());
  std::vector<float> rows;
  for (std::size_t i = 0; i < table->childs.size(); ++i) {
    const int index = static_cast<int>(i);
    TileObject* tile = table->childs[i].get();
    if (!tile || tile->broken()) {
      brokenTiles_.insert(index);
    } else {
      if (tile->lit()) heldTiles_.insert(index);
      tileTops_[index] = tile->object().position();
      tiles[i].present = true;
    }
    const auto remembered = tileTops_.find(index);
    if (remembered == tileTops_.end()) continue;
    tiles[i].top = remembered->second;
    tiles[i].known = true;
    bool known = false;
    for (float z : rows) known = known || std::abs(z - tiles[i].top.z) < 0.3f;
    if (!known) rows.push_back(tiles[i].top.z);
  }
  if (rows.empty()) return std::nullopt;
  std::sort(rows.begin(), rows.end());
  for (Seen& t : tiles) {
    if (!t.known) continue;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (std::abs(rows[r] - t.top.z) < 0.3f) t.row = static_cast<int>(r);
    }
  }
  const float pitch = rows.size() > 1 ? rows[1] - rows[0] : 2.0f;
  const float first = rows.front() - pitch * 0.5f, last = rows.back() + pitch * 0.5f;
  const Vector3& p = sense.position;
  if (p.z < first - 2.5f || p.z > last + 0.3f || p.y < -1.0f) {
    tileTarget_ = -1;
    tileJumping_ = false;
    return std::nullopt;
  }
  if (tileJumping_ && sense.grounded) tileJumping_ = false;
  if (tileJumping_ && tileTarget_ >= 0 && tiles[tileTarget_].present) {
    return Aim{tiles[tileTarget_].top, 1.0f, false};  // in the air over the hole: on to the tile
  }
  int row = -1;  // the row it stands on
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (std::abs(p.z - rows[r]) <= pitch * 0.5f) row = static_cast<int>(r);
  }
  if (row < 0 && p.z > rows.back()) {
    // Past the last row's middle and off its tiles: on the way out, not before the field (taken
    // for the near side, it sent bots all the way back to the first row).
    tileTarget_ = -1;
    return Aim{Vector3(p.x, p.y, last + 2.0f), 0.8f, false};
  }
  std::vector<float> columns;
  for (const Seen& t : tiles) {
    if (!t.known) continue;
    bool known = false;
    for (float x : columns) known = known || std::abs(x - t.top.x) < 0.3f;
    if (!known) columns.push_back(t.top.x);
  }
  std::sort(columns.begin(), columns.end());
  const int rowCount = static_cast<int>(rows.size()), columnCount = static_cast<int>(columns.size());
  std::vector<int> at(static_cast<std::size_t>(rowCount * columnCount), -1);  // (row, column) -> tile
  auto columnOf = [&](float x) {
    int best = 0;
    for (int c = 1; c < columnCount; ++c) {
      if (std::abs(columns[c] - x) < std::abs(columns[best] - x)) best = c;
    }
    return best;
  };
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    if (tiles[i].known && tiles[i].row >= 0) at[tiles[i].row * columnCount + columnOf(tiles[i].top.x)] = static_cast<int>(i);
  }
  // The tile it stands on, or the nearest one when it is at the edge of a hole.
  int here = -1;
  if (row >= 0) {
    float nearest = 1.6f;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      if (!tiles[i].present) continue;
      const float d = FlatDistance(tiles[i].top, p);
      if (d < nearest) {
        nearest = d;
        here = static_cast<int>(i);
      }
    }
    if (here < 0) return Aim{p + Vector3(0, 0, 1), 0.2f, false};  // falling
    row = tiles[here].row;
  }
  const int hereCell = here >= 0 ? row * columnCount + columnOf(tiles[here].top.x) : -1;
  if (here >= 0 && sense.grounded && FlatDistance(tiles[here].top, p) < 0.8f) heldTiles_.insert(here);

  const bool reached = tileTarget_ >= 0 && FlatDistance(tiles[tileTarget_].top, p) < 0.6f;
  const bool targetGone = tileTarget_ >= 0 && brokenTiles_.count(tileTarget_);
  if (tileTarget_ < 0 || reached || targetGone) {
    // The cheapest way across, row by row and side to side over tiles not seen breaking:
    // tiles seen holding cost little, untried ones more (each bot has its own hunches).
    auto cost = [&](int tile) {
      if (heldTiles_.count(tile)) return 1.0f;
      auto [bias, fresh] = tileBias_.try_emplace(tile, 0.0f);
      if (fresh) bias->second = Random::Range(0.0f, 2.0f);
      return 3.0f + bias->second;
    };
    const int cells = rowCount * columnCount;
    std::vector<float> dist(static_cast<std::size_t>(cells), std::numeric_limits<float>::max());
    std::vector<int> from(static_cast<std::size_t>(cells), -1);
    std::vector<bool> jumpTo(static_cast<std::size_t>(cells), false);  // reached by a jump
    std::vector<bool> done(static_cast<std::size_t>(cells), false);
    if (here >= 0) {
      dist[hereCell] = 0;
    } else {
      for (int c = 0; c < columnCount; ++c) {
        const int tile = at[c];
        if (tile >= 0 && !brokenTiles_.count(tile)) dist[c] = cost(tile) + std::abs(columns[c] - p.x) * 0.1f;
      }
    }
    int goal = -1;
    for (;;) {
      int u = -1;
      for (int k = 0; k < cells; ++k) {
        if (!done[k] && dist[k] < std::numeric_limits<float>::max() && (u < 0 || dist[k] < dist[u])) u = k;
      }
      if (u < 0) break;
      done[u] = true;
      if (u / columnCount == rowCount - 1) {
        goal = u;
        break;
      }
      const int ur = u / columnCount, uc = u % columnCount;
      auto hole = [&](int r, int c) {
        if (r < 0 || r >= rowCount || c < 0 || c >= columnCount) return false;
        const int tile = at[r * columnCount + c];
        return tile < 0 || brokenTiles_.count(tile) > 0;
      };
      // Steps to the four neighbours; jumps over a hole to the tile beyond it, and across
      // the corner between two neighbours of which one is a hole.
      const int moves[12][2] = {{1, 0}, {0, 1}, {0, -1}, {-1, 0}, {2, 0}, {0, 2}, {0, -2}, {-2, 0},
                                {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
      for (int m = 0; m < 12; ++m) {
        const int dr = moves[m][0], dc = moves[m][1];
        const bool jump = m >= 4;
        if (m >= 4 && m < 8 && !hole(ur + dr / 2, uc + dc / 2)) continue;
        if (m >= 8 && !hole(ur + dr, uc) && !hole(ur, uc + dc)) continue;
        const int vr = ur + dr, vc = uc + dc;
        if (vr < 0 || vr >= rowCount || vc < 0 || vc >= columnCount) continue;
        const int v = vr * columnCount + vc, tile = at[v];
        if (tile < 0 || brokenTiles_.count(tile) || done[v]) continue;
        const float d = dist[u] + cost(tile) + (jump ? kJumpCost : 0);
        if (d < dist[v]) {
          dist[v] = d;
          from[v] = u;
          jumpTo[v] = jump;
        }
      }
    }
    tileTarget_ = -1;
    tileJump_ = false;
    if (goal >= 0) {
      int step = goal;
      const int start = hereCell;
      while (from[step] >= 0 && from[step] != start) step = from[step];
      tileTarget_ = step == start ? -1 : at[step];
      if (here >= 0 && step == start) tileTarget_ = -1;
      tileJump_ = tileTarget_ >= 0 && here >= 0 && jumpTo[step];
    }
    if (goal >= 0 && here >= 0 && goal == hereCell) {
      return Aim{Vector3(p.x, p.y, last + 2.0f), 0.8f, false};  // on the last row: off the field
    }
  }
  if (tileTarget_ < 0) return Aim{Vector3(p.x, p.y, last + 2.0f), 0.8f, false};
  if (tileJump_) {
    // At a run towards the tile beyond the hole, taking off once near enough.
    const bool takeOff = here >= 0 && sense.grounded && FlatDistance(tiles[tileTarget_].top, p) <= kTakeOffReach;
    tileJumping_ = takeOff;
    return Aim{tiles[tileTarget_].top, 1.0f, takeOff};
  }
  return Aim{tiles[tileTarget_].top, row < 0 ? 0.9f : 0.6f, false};
}

}  // namespace scramble::bots
