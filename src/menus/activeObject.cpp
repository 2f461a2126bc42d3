/*
 * Waits in a coroutine and reads the target reference only afterwards; an empty one is skipped.
 */
#include "menus/activeObject.h"

namespace scramble {

void activeObject::Start() { StartCoroutine(startToShow()); }

Routine activeObject::startToShow() {
  co_await Seconds(time);
  if (Object* target = timerobject.get()) target->SetActive(true);
}

}  // namespace scramble
