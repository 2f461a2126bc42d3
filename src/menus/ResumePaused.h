#pragma once
/// `ResumePaused`: a marker scenes may carry on resume buttons; it does nothing (the pause menu
/// never stops game time, so there is nothing to resume).

#include "platform/engine.h"

namespace scramble {

class ResumePaused : public Component {};

}  // namespace scramble
