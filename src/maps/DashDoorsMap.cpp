#include "maps/DashDoorsMap.h"

#include "platform/app.h"

#include <string>

namespace scramble {

void DashDoorsMap::Start() {
  numOfDoors.clear();
  for (const Ref<scramble::DashDoors>& row : DashDoors) {
    numOfDoors.push_back(row ? static_cast<int>(row->doors.size()) : 0);
  }
  randomNums.clear();
  for (std::size_t k = 0; k < 2 * numOfDoors.size(); ++k) {
    const int n = numOfDoors[k / 2];
    randomNums.push_back(n > 0 ? Random::Range(0, n) : 0);
  }
}

void DashDoorsMap::OnRandomNums(const IntArray& random) {
  if (applied_) {
    Debug::LogError("Dash doors: a second draw for this round: ignored");
    return;
  }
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

}  // namespace scramble
