/*
 * Start gives the clip to the sound source beside it, or logs an error and plays nothing.
 */
#include "menus/AudioWin.h"

#include "platform/app.h"

namespace scramble {

void AudioWin::Start() {
  AudioSource* source = GetComponent<AudioSource>();
  if (!source) {
    Debug::LogError("AudioWin: needs a sound source on its object.");
    return;
  }
  source->SetClip(audioWin);
  source->Play();
}

}  // namespace scramble
