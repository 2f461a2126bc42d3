/*
 * Schedules the removal once, in `Start`; later changes to `seconds` have no effect.
 */
#include "content/RemoveAfter.h"

namespace scramble::content {

void RemoveAfter::Start() { Destroy(&object(), seconds); }

}  // namespace scramble::content
