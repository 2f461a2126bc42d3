/*
 * Names a row's passable doors from two drawn indices, refusing the draw whole if either is
 * outside.
 */
#include "maps/DashDoors.h"

#include "platform/app.h"

#include <string>

namespace scramble {

void DashDoors::FillRandom(int r1, int r2) {
  const int n = static_cast<int>(doors.size());
  if (r1 < 0 || r1 >= n || r2 < 0 || r2 >= n) {
    Debug::LogError("Dash doors row \"" + object().name() + "\" of " + std::to_string(n) +
                    " doors: draw (" + std::to_string(r1) + ", " + std::to_string(r2) +
                    ") is outside the row: the row stays solid");
    return;
  }
  // In a row of five, the draw (3, 3) becomes (3, 0), since 3 + 2 is past the end.
  if (r1 == r2) r2 = r1 + 2 < n ? r1 + 2 : 0;
  if (Object* door = doors[r1].get()) door->SetName(kPassName);
  if (n > 4) {
    if (Object* door = doors[r2].get()) door->SetName(kPassName);
  }
}

}  // namespace scramble
