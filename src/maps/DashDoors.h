#pragma once
/// `DashDoors`: one row of doors on the dash-doors map.
///
/// `FillRandom(r1, r2)` marks the row's passable doors from the master client's draw by naming
/// them "pass": door r1 always, and door r2 as well in rows of five doors or more (two equal
/// indices are pulled apart first: r2 becomes r1 + 2, or 0 when that is past the row). An index
/// outside the row is folded into it (`Wrap`), with a log line: a row always keeps a door that
/// gives way, whatever the draw holds.

#include "platform/engine.h"

#include <vector>

namespace scramble {

class DashDoors : public Component {
 public:
  /// The name of a door that gives way.
  static constexpr const char* kPassName = "pass";

  std::vector<Ref<Object>> doors;  ///< editor-set: the doors of the row, in order

  void FillRandom(int r1, int r2);
  /// `index` folded into 0 .. doors - 1 (doors > 0): -1 is the last door, `doors` the first.
  static int Wrap(int index, int doors);
};

}  // namespace scramble
