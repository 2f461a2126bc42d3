#pragma once
/// `DestroyOnWeb`: a marker for objects a browser build would remove; the phone game keeps them,
/// so it does nothing.

#include "platform/engine.h"

namespace scramble {

class DestroyOnWeb : public Component {};

}  // namespace scramble
