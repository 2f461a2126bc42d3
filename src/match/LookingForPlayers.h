#pragma once
/// `LookingForPlayers`: a waiting label whose dots run while it is shown.
///
/// Each time the label is shown it starts at "Looking for players." and moves every 0.4 s to
/// the next of two dots, three dots, none, one dot, and so on. Hiding the label ends the
/// animation; the next showing starts again at one dot.

#include "platform/engine.h"

namespace scramble {

class Text;

class LookingForPlayers : public Component {
 public:
  /// Seconds between two steps of the animation.
  static constexpr float kStepSeconds = 0.4f;

  /// Its own text label, taken when it is created.
  Ref<Text> txt;

  void Awake() override;
  void OnEnable() override;

 private:
  Routine Animate();
};

}  // namespace scramble
