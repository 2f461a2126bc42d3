#pragma once
/// `DashDoorsMap`: all rows of doors of the dash-doors map and the round's draw.
///
/// Before its first frame every peer draws two door indices per row (`randomNums`); only the
/// master client's draw is used: the round view sends it to every peer ("OnDashDoorsRandom"),
/// which marks the passable doors with it once. A list from the master is checked against the
/// rows: a number it lacks counts as 0 and an index outside its row is folded into it, so every
/// row keeps a passable door; entries beyond the rows are ignored; all of it is logged.

#include "maps/DashDoors.h"
#include "match/RoundMapHooks.h"
#include "platform/engine.h"

#include <vector>

namespace scramble {

class DashDoorsMap : public Component, public DashDoorsDraw {
 public:
  std::vector<Ref<scramble::DashDoors>> DashDoors;  ///< editor-set: the rows, in a fixed order
  std::vector<int> numOfDoors;  ///< door count of each row, filled before the first frame
  IntArray randomNums;          ///< this peer's draw: entries 2j and 2j + 1 for row j

  void Start() override;

  /// Marks the passable doors from the master's draw (once per round).
  void OnRandomNums(const IntArray& random) override;
  const IntArray& DashDoorsRandomNums() const override { return randomNums; }

  /// The draw has been applied.
  bool applied() const { return applied_; }

  /// Door `door` of row `row` breaks here (once), as the jumper's peer relayed it; names
  /// outside the rows are ignored.
  void BreakDoor(int row, int door);
  /// The row and index of `door` (a door object of some row), or false.
  bool Locate(const Object& door, int& row, int& index) const;

 private:
  bool applied_ = false;
};

}  // namespace scramble
