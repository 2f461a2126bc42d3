/*
 * Finds the sound source, then draws a clip and plays it; if the source or the clips are missing,
 * it logs an error and leaves shootClip unset.
 */
#include "menus/RandomSound.h"

#include "platform/app.h"

namespace scramble {

void RandomSound::Start() {
  audioSource = GetComponent<AudioSource>();
  if (shoot.empty() || !audioSource) {
    Debug::LogError("RandomSound: needs a sound source on its object and at least one clip in shoot.");
    return;
  }
  shootClip = shoot[static_cast<std::size_t>(Random::Range(0, static_cast<int>(shoot.size())))];
  audioSource->SetClip(shootClip);
  audioSource->Play();
}

}  // namespace scramble
