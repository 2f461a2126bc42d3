#pragma once
/// `DisplayPlayerName`: keeps a remote avatar's name label turned towards the local player's
/// camera, about the vertical axis only.
///
/// The camera is the first `PlayerCamera` of the scene, found lazily: the label starts turning
/// in the frame after one appears, and looks for the next one once it is destroyed.

#include "platform/engine.h"

namespace scramble {

class DisplayPlayerName : public Component {
 public:
  /// The local camera's object, once found.
  Ref<Object> camT;

  void Update() override;
};

}  // namespace scramble
