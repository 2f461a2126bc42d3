#pragma once
/// `WinnerOnly`: on the winner screen, keeps its children for the winner's own device: each time
/// it is shown, it hides them unless the local player is the match's winner (the rating prompt
/// asks the one who won, not everyone who watched).

#include "platform/engine.h"

namespace scramble::content {

class WinnerOnly : public Component {
 public:
  void OnEnable() override;
};

}  // namespace scramble::content
