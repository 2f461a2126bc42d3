/*
 * Showing the object schedules its sound source, and does nothing when it has none.
 */
#include "menus/EnableSoundTime.h"

#include "platform/audio.h"

namespace scramble {

void EnableSoundTime::OnEnable() {
  if (AudioSource* source = GetComponent<AudioSource>()) source->PlayDelayed(time);
}

}  // namespace scramble
