/*
 * The wait is started from Awake, so showing the object again later does not restart it.
 */
#include "menus/DisableAfterXSecondsV1.h"

namespace scramble {

void DisableAfterXSecondsV1::Awake() { StartCoroutine(Disable()); }

Routine DisableAfterXSecondsV1::Disable() {
  co_await Seconds(lifeTime);
  object().SetActive(false);
}

}  // namespace scramble
