/*
 * Awake draws one child for each root and activates it through SetChild. Nothing here hides the
 * siblings, so they must already be inactive for the drawn child to appear alone.
 */
#include "menus/EnableRandomChild.h"

#include "platform/app.h"

namespace scramble {

Object* EnableRandomChild::Root(int index) const {
  // With an empty list only index 0 is valid, which matches the single pass Awake makes in that
  // case.
  if (rootTransforms.empty()) return index == 0 ? &object() : nullptr;
  if (index < 0 || index >= static_cast<int>(rootTransforms.size())) return nullptr;
  return rootTransforms[static_cast<std::size_t>(index)].get();
}

void EnableRandomChild::Awake() {
  const int roots = rootTransforms.empty() ? 1 : static_cast<int>(rootTransforms.size());
  for (int r = 0; r < roots; ++r) {
    const Object* root = Root(r);
    if (!root || root->childCount() == 0) {
      Debug::LogWarning("EnableRandomChild: root " + std::to_string(r) + " has no child to show.");
      continue;
    }
    // Three children give Range(0, 2), hence child 0 or 1.
    SetChild(r, Random::Range(0, static_cast<int>(root->childCount()) - 1));
  }
}

void EnableRandomChild::SetChild(int tranformIndex, int i) {
  Object* root = Root(tranformIndex);
  if (!root || i < 0 || static_cast<std::size_t>(i) >= root->childCount()) return;
  root->GetChild(static_cast<std::size_t>(i))->SetActive(true);
}

}  // namespace scramble
