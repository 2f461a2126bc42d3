#pragma once
/// `DestroyOnMobile`: removes its own object before its first frame. The game is built for
/// phones, so whatever carries it (desktop-only hints, say) never shows.

#include "platform/engine.h"

namespace scramble {

class DestroyOnMobile : public Component {
 public:
  void Start() override { Destroy(&object()); }
};

}  // namespace scramble
