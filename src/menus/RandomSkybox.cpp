/*
 * Draws an index from 0 to size - 1 for the sky; an empty list logs an error and leaves the sky
 * unchanged.
 */
#include "menus/RandomSkybox.h"

#include "platform/app.h"

namespace scramble {

void RandomSkybox::Start() {
  if (skyBox.empty()) {
    Debug::LogError("RandomSkybox: skyBox is empty; give it at least one sky material.");
    return;
  }
  RenderSettings::SetSkybox(skyBox[static_cast<std::size_t>(Random::Range(0, static_cast<int>(skyBox.size())))]);
}

}  // namespace scramble
