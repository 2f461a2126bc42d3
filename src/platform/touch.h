#pragma once
/// Touch controls: the steering axes, keys and on-screen buttons the game reads.
///
/// Each world samples its input once at the very start of every frame, from the input sources
/// plugged into it (scripted input for tests and bots, a keyboard in the windowed client) and
/// from its enabled on-screen `TouchButton`s. Everything read during the frame (fixed steps,
/// Update, ...) sees that one sample: a key that went down this frame reads as down for the
/// whole frame.

#include "platform/touch/InputSource.h"
#include "platform/keys.h"
#include "platform/touch/ScriptedInput.h"
#include "platform/touch/TouchButton.h"
#include "platform/touch/TouchControls.h"
