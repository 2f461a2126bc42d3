#pragma once
/// `EnableRandomChild`: when created, shows one child of each root in `rootTransforms` (or of
/// its own object when the list is empty), drawn from 0 up to the root's child count − 1
/// excluded: the last child is never chosen, and a root with one child shows child 0.

#include "platform/engine.h"

#include <vector>

namespace scramble {

class EnableRandomChild : public Component {
 public:
  /// Editor values: roots with at least one child each.
  std::vector<Ref<Object>> rootTransforms;

  /// Shows child `i` of root number `tranformIndex` (its own object when there are no roots).
  void SetChild(int tranformIndex, int i);

  void Awake() override;

 private:
  Object* Root(int index) const;
};

}  // namespace scramble
