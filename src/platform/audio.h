#pragma once
/// Audio: sound sources with a current clip, delayed starts and one-shots, the master volume
/// and the history of what played when (game time). See the headers under platform/audio/.

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
