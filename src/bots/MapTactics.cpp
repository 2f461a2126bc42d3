/*
 * Turns the special pieces found in the current scene into steering commands, and returns nothing
 * when no such piece calls for action, so the caller can steer by other means. Think asks Doors
 * first, then at the bot's reaction pace Hex, Tiles and Fruit in that order, and the first one to
 * give an Aim wins. Think converts that Aim into camera-relative axes and latches the jump key
 * through jumpUntil_. Hex, Tiles and Doors call ForgetOtherRounds before using their memories,
 * because those are stored by index and mean something for one table or map only.
 */
#include "bots/MapTactics.h"

#include "avatar/PlayerNetManager.h"
#include "maps/DashDoor.h"
#include "maps/DashDoorsMap.h"
#include "maps/HexTable.h"
#include "maps/SpawnFruits.h"
#include "maps/TileTable.h"
#include "match/BotPath.h"
#include "platform/app.h"
#include "platform/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace scramble::bots {

namespace {
// The jump is requested on a single grounded frame; the key then stays down this many seconds,
// even if later aims no longer ask for it.
constexpr float kJumpHold = 0.25f;
constexpr float kPlateHalfThickness = 0.2f;

Vector3 Flat(const Vector3& v) { return Vector3(v.x, 0, v.z); }
// Height is left out, so callers that care about floors compare y separately.
float FlatDistance(const Vector3& a, const Vector3& b) { return Magnitude(Flat(a - b)); }

// A door counts as open as soon as one of its child pieces has been touched.
bool DoorOpen(const Object& door) {
  for (std::size_t i = 0; i < door.childCount(); ++i) {
    const auto* piece = door.GetChild(i)->GetComponent<DashDoor>();
    if (piece && piece->touched) return true;
  }
  return false;
}
}  // namespace

// Setting nextLook_ back to -1 makes the next Think decide afresh instead of repeating a held
// command. Dropping the two targets forces a new choice from wherever the bot now stands.
void MapTactics::Restart() {
  nextLook_ = -1;
  last_.reset();
  hexTarget_ = -1;
  tileTarget_ = -1;
}

// The address only tells one table or map from another and is never dereferenced, so one untyped
// pointer serves all three kinds.
void MapTactics::ForgetOtherRounds(const void* map) {
  if (map == round_) return;
  round_ = map;
  brokenTiles_.clear();
  heldTiles_.clear();
  tileBias_.clear();
  solidDoors_.clear();
  doorChoice_.clear();
  // No wall has this number, so Doors treats the next wall as new and resets its choice, charging_
  // and backingOff_ there.
  doorWall_ = -1;
  Restart();
}

std::optional<BotCommand> MapTactics::Think(const BotSense& sense) {
  if (sense.time < nextLook_) {
    // An empty last_ means the last look had no opinion, and that answer is held until the next
    // look too.
    if (!last_) return std::nullopt;
    BotCommand held = *last_;
    held.jump = sense.time < jumpUntil_;
    return held;
  }
  std::optional<Aim> aim = Doors(sense);
  if (aim) {
    // In front of a wall it watches every frame: the take-off has a short window.
    BotCommand c = BotSteering::AxesFor(aim->target - sense.position, sense.cameraYaw, aim->speed * skill_.speed);
    // A request during a running hold is ignored: a jump asked for at 10.0 s keeps the key down
    // until 10.25 s, and only then can a grounded bot start another. nextLook_ is not moved in
    // this branch, which is what lets Doors run again on the next frame.
    if (aim->jump && sense.grounded && sense.time >= jumpUntil_) jumpUntil_ = sense.time + kJumpHold;
    c.jump = sense.time < jumpUntil_;
    last_.reset();
    return c;
  }
  if (sense.time < nextLook_) {
    if (!last_) return std::nullopt;
    BotCommand held = *last_;
    held.jump = sense.time < jumpUntil_;
    return held;
  }
  // Set even when nothing below gives an aim, so the scene searches run once per reaction time
  // rather than every frame.
  nextLook_ = sense.time + skill_.reaction;

  aim = Hex(sense);
  if (!aim) aim = Tiles(sense);
  if (!aim) aim = Fruit(sense);
  if (!aim) {
    last_.reset();
    return std::nullopt;
  }
  BotCommand c = BotSteering::AxesFor(aim->target - sense.position, sense.cameraYaw, aim->speed * skill_.speed);
  if (aim->jump && sense.grounded && sense.time >= jumpUntil_) jumpUntil_ = sense.time + kJumpHold;
  c.jump = sense.time < jumpUntil_;
  last_ = c;
  return c;
}

std::optional<MapTactics::Aim> MapTactics::Hex(const BotSense& sense) {
  HexTable* table = FindObjectOfType<HexTable>();
  if (!table) return std::nullopt;
  ForgetOtherRounds(table);
  const BotPath* path = FindObjectOfType<BotPath>();
  const Vector3 centre = path ? path->WorldSafeCentre() : Vector3(0, 0, 0);
  const float safe = path ? path->safeRadius : 10;

  // Dereferences the entry, so each use comes after a null check or an IsIntact check on that
  // index.
  auto plateTop = [&](int i) { return table->hexs[i]->object().position() + Vector3(0, kPlateHalfThickness, 0); };
  // The target is kept until it is within 0.5 units, stops being intact or is 2 seconds old. The
  // time limit frees a bot that cannot get to its plate.
  const bool keep = hexTarget_ >= 0 && table->IsIntact(hexTarget_) && sense.time - hexSince_ < 2.0f &&
                    FlatDistance(plateTop(hexTarget_), sense.position) > 0.5f;
  if (!keep) {
    // The next plate: an intact neighbour on this floor, nearer the middle rather than not,
    // and not one somebody else is on.
    std::vector<Vector3> others;
    for (PlayerNetManager* avatar : FindObjectsOfType<PlayerNetManager>()) {
      const Vector3 at = avatar->object().position();
      // The lower limit drops the bot's own avatar, which is in the list as well; beyond 8 units
      // nobody can affect the choice of a nearby plate.
      if (FlatDistance(at, sense.position) > 0.3f && FlatDistance(at, sense.position) < 8) others.push_back(at);
    }
    // Plate spacing: the distance from the plate underfoot to its nearest neighbour.
    int under = -1;
    // Stays huge when the floor has no second plate; the division below caps it at 10.
    float underDistance = 1e9f, spacing = 1e9f;
    for (int i = 0; i < static_cast<int>(table->hexs.size()); ++i) {
      if (!table->hexs[i]) continue;
      const Vector3 top = plateTop(i);
      // Only plates within one unit of the bot's height belong to its floor.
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
    // Each pass gives a distance range in plate spacings and whether the plate must lie inside the
    // safe radius. With a spacing of 2 units the first two passes take plates 1 to 2.5 units away,
    // the third those up to 6 units. A later pass runs only if the earlier ones found nothing.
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
        // The lowest score wins. An empty plate 20 units from the centre and one spacing away
        // scores 2 + 1 = 3, while one 10 units out with somebody on it scores 1 + 1 + 2 = 4. The
        // random part of up to 1.5 can still reverse that, so bots on one floor spread out.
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
  // With no plate to go to, it heads for the middle.
  if (hexTarget_ < 0) return Aim{centre, 0.6f, false};
  return Aim{plateTop(hexTarget_), 0.55f, false};
}

std::optional<MapTactics::Aim> MapTactics::Tiles(const BotSense& sense) {
  TileTable* table = FindObjectOfType<TileTable>();
  if (!table || table->childs.empty()) return std::nullopt;
  ForgetOtherRounds(table);

  // What it sees: tiles gone are broken, tiles lit under somebody hold.
  struct Seen {
    Vector3 top{};
    int row = -1;
    bool present = false;
  };
  // Indexed like childs, so the same number works for tiles, brokenTiles_, heldTiles_ and
  // tileTarget_.
  std::vector<Seen> tiles(table->childs.size());
  std::vector<float> rows;
  for (std::size_t i = 0; i < table->childs.size(); ++i) {
    TileObject* tile = table->childs[i].get();
    if (!tile || tile->broken()) {
      brokenTiles_.insert(static_cast<int>(i));
      continue;
    }
    if (tile->lit()) heldTiles_.insert(static_cast<int>(i));
    tiles[i].top = tile->object().position();
    tiles[i].present = true;
    bool known = false;
    // Tiles whose z differs by less than 0.3 share a row; columns are grouped by x in the same way
    // below.
    for (float z : rows) known = known || std::abs(z - tiles[i].top.z) < 0.3f;
    if (!known) rows.push_back(tiles[i].top.z);
  }
  if (rows.empty()) return std::nullopt;
  std::sort(rows.begin(), rows.end());
  for (Seen& t : tiles) {
    if (!t.present) continue;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (std::abs(rows[r] - t.top.z) < 0.3f) t.row = static_cast<int>(r);
    }
  }
  const float pitch = rows.size() > 1 ? rows[1] - rows[0] : 2.0f;
  // The field's near and far edges, half a pitch outside the outer row middles. Rows at z 0, 2 and
  // 4 give edges at -1 and 5, so the code below acts from z -3.5 to 5.3.
  const float first = rows.front() - pitch * 0.5f, last = rows.back() + pitch * 0.5f;
  const Vector3& p = sense.position;
  // Well before the field, beyond it or fallen below it, the tile plan is dropped and the bot is
  // steered by other means.
  if (p.z < first - 2.5f || p.z > last + 0.3f || p.y < -1.0f) {
    tileTarget_ = -1;
    return std::nullopt;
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
    if (!t.present) continue;
    bool known = false;
    for (float x : columns) known = known || std::abs(x - t.top.x) < 0.3f;
    if (!known) columns.push_back(t.top.x);
  }
  std::sort(columns.begin(), columns.end());
  const int rowCount = static_cast<int>(rows.size()), columnCount = static_cast<int>(columns.size());
  // A cell number is row * columnCount + column; -1 marks a hole.
  std::vector<int> at(static_cast<std::size_t>(rowCount * columnCount), -1);  // (row, column) -> tile
  auto columnOf = [&](float x) {
    int best = 0;
    for (int c = 1; c < columnCount; ++c) {
      if (std::abs(columns[c] - x) < std::abs(columns[best] - x)) best = c;
    }
    return best;
  };
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    if (tiles[i].present && tiles[i].row >= 0) at[tiles[i].row * columnCount + columnOf(tiles[i].top.x)] = static_cast<int>(i);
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
    // No tile within 1.6 units: only a gentle push forward is left.
    if (here < 0) return Aim{p + Vector3(0, 0, 1), 0.2f, false};  // falling
    // The nearest tile may belong to the row next to the one measured from z, and hereCell has to
    // name the cell that tile occupies in the grid.
    row = tiles[here].row;
  }
  const int hereCell = here >= 0 ? row * columnCount + columnOf(tiles[here].top.x) : -1;
  // Standing on the ground near a tile's middle is proof enough that it holds.
  if (here >= 0 && sense.grounded && FlatDistance(tiles[here].top, p) < 0.8f) heldTiles_.insert(here);

  // Planning anew only when the target is reached or gone keeps the bot from switching between
  // equally good ways at every look.
  const bool reached = tileTarget_ >= 0 && FlatDistance(tiles[tileTarget_].top, p) < 0.6f;
  const bool targetGone = tileTarget_ >= 0 && brokenTiles_.count(tileTarget_);
  if (tileTarget_ < 0 || reached || targetGone) {
    // The cheapest way across, row by row and side to side over tiles not seen breaking:
    // tiles seen holding cost little, untried ones more (each bot has its own hunches).
    auto cost = [&](int tile) {
      if (heldTiles_.count(tile)) return 1.0f;
      // The hunch is drawn once per tile and kept for the round; a fresh draw at each plan would
      // make the preferred way jump about. An untried tile costs 3 to 5, so a detour over two held
      // tiles, costing 2, beats crossing one untried tile.
      auto [bias, fresh] = tileBias_.try_emplace(tile, 0.0f);
      if (fresh) bias->second = Random::Range(0.0f, 2.0f);
      return 3.0f + bias->second;
    };
    const int cells = rowCount * columnCount;
    std::vector<float> dist(static_cast<std::size_t>(cells), std::numeric_limits<float>::max());
    std::vector<int> from(static_cast<std::size_t>(cells), -1);
    std::vector<bool> done(static_cast<std::size_t>(cells), false);
    if (here >= 0) {
      // On the field the search starts from the tile underfoot, at no cost.
      dist[hereCell] = 0;
    } else {
      // Before the field, each unbroken tile of the first row is a possible entry, with a small
      // charge for the sideways walk to it.
      for (int c = 0; c < columnCount; ++c) {
        const int tile = at[c];
        if (tile >= 0 && !brokenTiles_.count(tile)) dist[c] = cost(tile) + std::abs(columns[c] - p.x) * 0.1f;
      }
    }
    int goal = -1;
    // Dijkstra's search with a plain scan for the cheapest open cell. All costs are positive, so
    // the first last-row cell taken is the cheapest goal.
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
      const int steps[4][2] = {{1, 0}, {0, 1}, {0, -1}, {-1, 0}};
      for (const auto& st : steps) {
        const int vr = ur + st[0], vc = uc + st[1];
        if (vr < 0 || vr >= rowCount || vc < 0 || vc >= columnCount) continue;
        const int v = vr * columnCount + vc, tile = at[v];
        if (tile < 0 || brokenTiles_.count(tile) || done[v]) continue;
        const float d = dist[u] + cost(tile);
        if (d < dist[v]) {
          dist[v] = d;
          from[v] = u;
        }
      }
    }
    tileTarget_ = -1;
    if (goal >= 0) {
      // Walks back from the goal to the first step of the way. With three columns and the way 1,
      // 4, 7 starting at cell 1, it goes from 7 to 4 and stops, since 4 was entered from the
      // start. Before the field start is -1, and the walk ends at the entry tile, which has no
      // predecessor.
      int step = goal;
      const int start = hereCell;
      while (from[step] >= 0 && from[step] != start) step = from[step];
      tileTarget_ = step == start ? -1 : at[step];
      if (here >= 0 && step == start) tileTarget_ = -1;
    }
    if (goal >= 0 && here >= 0 && goal == hereCell) {
      return Aim{Vector3(p.x, p.y, last + 2.0f), 0.8f, false};  // on the last row: off the field
    }
  }
  // With no unbroken way across, it runs straight for the far side.
  if (tileTarget_ < 0) return Aim{Vector3(p.x, p.y, last + 2.0f), 0.8f, false};
  // Faster while still approaching the field, slower from tile to tile.
  return Aim{tiles[tileTarget_].top, row < 0 ? 0.9f : 0.6f, false};
}

std::optional<MapTactics::Aim> MapTactics::Doors(const BotSense& sense) {
  DashDoorsMap* map = FindObjectOfType<DashDoorsMap>();
  if (!map) return std::nullopt;
  ForgetOtherRounds(map);
  const Vector3& p = sense.position;
  int wall = -1;
  float wallZ = 0;
  for (std::size_t w = 0; w < map->DashDoors.size(); ++w) {
    const scramble::DashDoors* row = map->DashDoors[w].get();
    if (!row) continue;
    const float z = row->object().position().z;
    // Takes the first match, so it relies on walls being listed by rising z. The 0.3 margin keeps
    // a wall current until the bot is clearly through it.
    if (z > p.z - 0.3f) {
      wall = static_cast<int>(w);
      wallZ = z;
      break;
    }
  }
  // Farther than 7 units from the wall, door tactics stay out of the way.
  if (wall < 0 || wallZ - p.z > 7) return std::nullopt;
  const scramble::DashDoors& row = *map->DashDoors[wall];
  const int n = static_cast<int>(row.doors.size());
  if (n == 0) return std::nullopt;
  auto doorX = [&](int d) { return row.doors[d] ? row.doors[d]->position().x : 0.0f; };
  auto open = [&](int d) { return row.doors[d] && DoorOpen(*row.doors[d]); };

  // A reference into the map, so later assignments are remembered. A new entry starts at 0, which
  // is a real door number; the reset below turns it into -1, no choice yet.
  int& choice = doorChoice_[wall];
  if (doorWall_ != wall) {
    doorWall_ = wall;
    choice = -1;
    charging_ = false;
    backingOff_ = false;
  }
  const float dz = wallZ - p.z;
  // A jump at a closed door: thrown back means solid; through means it broke.
  if (charging_) {
    // Walls are passed towards +z, so a clear negative speed after a jump means the door threw the
    // bot back.
    if (sense.velocity.z < -2.0f) {
      solidDoors_.insert({wall, chargeDoor_});
      charging_ = false;
      // Landed without a throw-back: the attempt ends and the door is not marked solid.
      backingOff_ = true;
    } else if (sense.grounded && sense.time - chargedAt_ > 0.5f) {
      charging_ = false;
    }
  }

  // Stuck in front of a wall (a crowd in the open door): try another door for a while.
  if (p.z > bestWallZ_ + 0.3f || wall != progressWall_) {
    bestWallZ_ = p.z;
    progressAt_ = sense.time;
    progressWall_ = wall;
  }
  if (sense.time - progressAt_ > 2.5f && choice >= 0) {
    avoidDoor_ = choice;
    avoidUntil_ = sense.time + 5;
    // Gives the next door its own 2.5 seconds before it is given up too.
    progressAt_ = sense.time;
    choice = -1;
  }
  auto avoided = [&](int d) { return d == avoidDoor_ && sense.time < avoidUntil_; };
  int nearestOpen = -1;
  for (int d = 0; d < n; ++d) {
    if (open(d) && !avoided(d) && (nearestOpen < 0 || std::abs(doorX(d) - p.x) < std::abs(doorX(nearestOpen) - p.x))) nearestOpen = d;
  }
  // An open door replaces the current choice at once, even one the bot was already lining up with.
  if (nearestOpen >= 0) {
    choice = nearestOpen;
  } else if (choice < 0 || solidDoors_.count({wall, choice}) || avoided(choice)) {
    std::vector<int> untried;
    for (int d = 0; d < n; ++d) {
      if (!solidDoors_.count({wall, d}) && !avoided(d)) untried.push_back(d);
    }
    // Each door is solid or avoided: the solid marks of this wall are forgotten and all its doors
    // are candidates again, so there is something to choose from.
    if (untried.empty()) {
      for (int d = 0; d < n; ++d) solidDoors_.erase({wall, d});
      for (int d = 0; d < n; ++d) untried.push_back(d);
    }
    choice = untried[static_cast<std::size_t>(Random::Range(0, static_cast<int>(untried.size())))];
  }

  const float x = doorX(choice);
  const bool isOpen = open(choice);
  // Up against a closed door on the ground a jump would not hit it: back off and run up again.
  if (!charging_ && dz < 1.1f && sense.grounded && (!isOpen || Magnitude(Flat(sense.velocity)) < 1)) backingOff_ = true;
  // The retreat aims 3.6 units before the wall but ends at 3.2, so the bot turns round before it
  // gets there. For a wall at z 20 it heads for 16.4 and turns once below 16.8.
  if (dz > 3.2f) backingOff_ = false;
  // Being more than 0.35 units off the door's line this close also sends it back, so that it lines
  // up before running in. During a charge neither applies, or it would steer away in mid-jump.
  if (!charging_ && (backingOff_ || (std::abs(x - p.x) > 0.35f && dz < 3.0f))) {
    return Aim{Vector3(x, p.y, wallZ - 3.6f), 1, false};
  }
  // A closed door is jumped into; an open one is jumped through, over what is left of it.
  const bool jump = !charging_ && sense.grounded && dz < 1.6f + skill_.jumpLead * 0.6f && dz > 1.1f;
  if (jump && !isOpen) {
    charging_ = true;
    chargeDoor_ = choice;
    chargedAt_ = sense.time;
  }
  // The aim lies beyond the wall, so the stick stays pushed forward through the doorway.
  return Aim{Vector3(x, p.y, wallZ + 3), 1, jump};
}

std::optional<MapTactics::Aim> MapTactics::Fruit(const BotSense& sense) {
  SpawnFruits* launcher = FindObjectOfType<SpawnFruits>();
  if (!launcher) return std::nullopt;
  const BotPath* path = FindObjectOfType<BotPath>();
  const Vector3 centre = path ? path->WorldSafeCentre() : Vector3(0, 0, 0);
  const float safe = path ? path->safeRadius : 8;
  const Vector3& p = sense.position;

  Vector3 away{0, 0, 0};
  for (Object* fruit : launcher->LiveFruits()) {
    const Vector3 rel = Flat(p - fruit->position());
    const float d = Magnitude(rel);
    // The lower limit avoids dividing by zero when a fruit is exactly above or below the bot.
    if (d > 7 || d < 1e-3f || std::abs(fruit->position().y - p.y) > 4) continue;
    const Rigidbody* body = fruit->GetComponent<Rigidbody>();
    // Speed of the fruit towards the bot, positive when it comes nearer; without a body it counts
    // as still.
    const float closing = body ? Dot(Flat(body->velocity()), rel / d) : 0;
    // Fruit that is not approaching matters only within 2.5 units.
    if (closing < 0.5f && d > 2.5f) continue;
    // Near and fast fruit push hardest. At a closing speed of 4, one 2 units away weighs 2 / 1.7,
    // about 1.18, and one 5 units away 2 / 8 = 0.25.
    away += rel / d * ((1 + std::max(closing, 0.0f) / 4) / (d * d * 0.3f + 0.5f));
  }
  const Vector3 fromCentre = Flat(p - centre);
  const float r = Magnitude(fromCentre);
  Vector3 home{0, 0, 0};
  // The pull home starts at 45% of the safe radius and grows with distance: for a radius of 8 it
  // is zero at 3.6 units and 2.2 at the edge, enough to outweigh a single distant fruit.
  if (r > safe * 0.45f) home = -fromCentre / r * ((r - safe * 0.45f) / safe * 4);
  const Vector3 want = away + home;
  // Too weak a wish gives no aim, which also keeps a zero vector out of Normalized.
  if (Magnitude(want) < 0.15f) return std::nullopt;
  // Only the direction matters, since AxesFor normalises it; the 3 units do not affect the speed.
  return Aim{p + Normalized(want) * 3.0f, 1, false};
}

}  // namespace scramble::bots
