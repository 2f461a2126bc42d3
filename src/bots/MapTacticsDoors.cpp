// The bots' map tactics on dash doors: line up with a door of the next wall and jump
// into it; a throw-back marks it solid.
#include "bots/MapTactics.h"

#include "bots/MapTacticsKit.h"

#include "maps/DashDoor.h"
#include "maps/DashDoorsMap.h"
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
bool DoorOpen(const Object& door) {
  for (std::size_t i = 0; i < door.childCount(); ++i) {
    const auto* piece = door.GetChild(i)->GetComponent<DashDoor>();
    if (piece && piece->touched) return true;
  }
  return false;
}
}  // namespace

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
    if (z > p.z - 0.3f) {
      wall = static_cast<int>(w);
      wallZ = z;
      break;
    }
  }
  if (wall < 0 || wallZ - p.z > 7) return std::nullopt;
  const scramble::DashDoors& row = *map->DashDoors[wall];
  const int n = static_cast<int>(row.doors.size());
  if (n == 0) return std::nullopt;
  auto doorX = [&](int d) { return row.doors[d] ? row.doors[d]->position().x : 0.0f; };
  auto open = [&](int d) { return row.doors[d] && DoorOpen(*row.doors[d]); };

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
    if (sense.velocity.z < -2.0f) {
      solidDoors_.insert({wall, chargeDoor_});
      charging_ = false;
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
    progressAt_ = sense.time;
    choice = -1;
  }
  auto avoided = [&](int d) { return d == avoidDoor_ && sense.time < avoidUntil_; };
  int nearestOpen = -1;
  for (int d = 0; d < n; ++d) {
    if (open(d) && !avoided(d) && (nearestOpen < 0 || std::abs(doorX(d) - p.x) < std::abs(doorX(nearestOpen) - p.x))) nearestOpen = d;
  }
  if (nearestOpen >= 0) {
    choice = nearestOpen;
  } else if (choice < 0 || solidDoors_.count({wall, choice}) || avoided(choice)) {
    std::vector<int> untried;
    for (int d = 0; d < n; ++d) {
      if (!solidDoors_.count({wall, d}) && !avoided(d)) untried.push_back(d);
    }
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
  if (dz > 3.2f) backingOff_ = false;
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
  return Aim{Vector3(x, p.y, wallZ + 3), 1, jump};
}

}  // namespace scramble::bots
