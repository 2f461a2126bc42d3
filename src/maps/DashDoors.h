#pragma once
/// `DashDoors`: one row of doors on the dash-doors map.
///
/// `FillRandom(r1, r2)` marks the row's passable doors from the master client's draw by naming
/// them "pass": door r1 always, and door r2 as well in rows of five doors or more (two equal
/// indices are pulled apart first: r2 becomes r1 + 2, or 0 when that is past the row). Indices
/// outside the row leave the whole row solid, with a log line.

#include "platform/engine.h"

#include <vector>

namespace scramble {

class DashDoors : public Component {
 public:
  /// The name of a door that gives way.
  static constexpr const char* kPassName = "pass";

  std::vector<Ref<Object>> doors;  ///< editor-set: the doors of the row, in order

  void FillRandom(int r1, int r2);
};

}  // namespace scramble
