/*
 * Each look-up yields one object, so two shown objects sharing a name take two frames to hide.
 */
#include "menus/HideObjectsByName.h"

namespace scramble {

void HideObjectsByName::Update() {
  for (std::string_view name : kNames) {
    if (Object* found = Object::Find(name)) found->SetActive(false);
  }
}

}  // namespace scramble
