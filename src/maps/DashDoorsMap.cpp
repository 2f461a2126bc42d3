/*
 * Holds the rows of doors and the two random numbers each row needs. Start sizes up the rows and
 * prepares a draw; OnRandomNums turns a draw into passable doors, once. Locate gives a door's row
 * and index, the pair by which BreakDoor finds it again.
 */
#include "maps/DashDoorsMap.h"

#include "maps/DashDoor.h"
#include "platform/app.h"

#include <string>

namespace scramble {

void DashDoorsMap::Start() {
  numOfDoors.clear();
  for (const Ref<scramble::DashDoors>& row : DashDoors) {
    // A missing row counts as 0 doors, which keeps later rows at their own index.
    numOfDoors.push_back(row ? static_cast<int>(row->doors.size()) : 0);
  }
  randomNums.clear();
  for (std::size_t k = 0; k < 2 * numOfDoors.size(); ++k) {
    // Rows of 5 and 3 doors give four numbers: k 0 and 1 draw for the first row, 2 and 3 for the
    // second.
    const int n = numOfDoors[k / 2];
    randomNums.push_back(n > 0 ? Random::Range(0, n) : 0);
  }
}

void DashDoorsMap::OnRandomNums(const IntArray& random) {
  if (applied_) {
    Debug::LogError("Dash doors: a second draw for this round: ignored");
    return;
  }
  // Names given by FillRandom are not reset, so a second draw would add passable doors to the
  // first one's.
  applied_ = true;
  const std::size_t rows = DashDoors.size();
  if (random.size() != 2 * rows) {
    Debug::LogError("Dash doors: a draw of " + std::to_string(random.size()) + " numbers for " +
                    std::to_string(rows) + " rows (two per row): a missing number counts as 0, "
                    "numbers beyond the rows are ignored");
  }
  // A row the draw does not cover still gets a passable door, the same on every peer.
  auto number = [&](std::size_t k) { return k < random.size() ? random[k] : 0; };
  for (std::size_t j = 0; j < rows; ++j) {
    if (scramble::DashDoors* row = DashDoors[j].get()) row->FillRandom(number(2 * j), number(2 * j + 1));
  }
}

void DashDoorsMap::BreakDoor(int row, int door) {
  if (row < 0 || row >= static_cast<int>(DashDoors.size())) return;
  const scramble::DashDoors* r = DashDoors[static_cast<std::size_t>(row)].get();
  if (!r || door < 0 || door >= static_cast<int>(r->doors.size())) return;
  Object* d = r->doors[static_cast<std::size_t>(door)].get();
  if (!d) return;
  for (std::size_t i = 0; i < d->childCount(); ++i) {
    if (auto* piece = d->GetChild(i)->GetComponent<DashDoor>()) {
      // One piece breaks the whole door and marks its siblings touched, so a repeated call does
      // nothing.
      if (!piece->touched) piece->BreakDoor();
      return;
    }
  }
}

bool DashDoorsMap::Locate(const Object& door, int& row, int& index) const {
  for (std::size_t j = 0; j < DashDoors.size(); ++j) {
    const scramble::DashDoors* r = DashDoors[j].get();
    if (!r) continue;
    for (std::size_t d = 0; d < r->doors.size(); ++d) {
      if (r->doors[d].get() == &door) {
        row = static_cast<int>(j);
        index = static_cast<int>(d);
        return true;
      }
    }
  }
  return false;
}

}  // namespace scramble
