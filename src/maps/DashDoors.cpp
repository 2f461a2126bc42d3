#include "maps/DashDoors.h"

#include "platform/app.h"

#include <string>

namespace scramble {

int DashDoors::Wrap(int index, int doors) {
  const long long n = doors;
  return static_cast<int>(((static_cast<long long>(index) % n) + n) % n);
}

void DashDoors::FillRandom(int r1, int r2) {
  const int n = static_cast<int>(doors.size());
  if (n == 0) return;
  if (r1 < 0 || r1 >= n || r2 < 0 || r2 >= n) {
    // Every peer gets the same draw, so every peer folds it to the same doors, and the row
    // can still be passed.
    const int w1 = Wrap(r1, n), w2 = Wrap(r2, n);
    Debug::LogError("Dash doors row \"" + object().name() + "\" of " + std::to_string(n) +
                    " doors: draw (" + std::to_string(r1) + ", " + std::to_string(r2) +
                    ") is outside the row: taken as (" + std::to_string(w1) + ", " + std::to_string(w2) + ")");
    r1 = w1;
    r2 = w2;
  }
  if (r1 == r2) r2 = r1 + 2 < n ? r1 + 2 : 0;
  if (Object* door = doors[r1].get()) door->SetName(kPassName);
  if (n > 4) {
    if (Object* door = doors[r2].get()) door->SetName(kPassName);
  }
}

}  // namespace scramble
