#pragma once
// The avatars of a round as one peer sees them.

#include "avatar/PlayerDeathHandler.h"
#include "avatar/PlayerNetManager.h"
#include "RoundProbe.h"

namespace scramble::testing {

/// The avatars present on this peer, by owner.
inline std::vector<PlayerHandle> AvatarOwners() {
  std::vector<PlayerHandle> out;
  for (PlayerNetManager* avatar : FindObjectsOfType<PlayerNetManager>()) {
    if (auto* view = avatar->GetComponent<NetView>()) out.push_back(view->owner());
  }
  return out;
}

}  // namespace scramble::testing
