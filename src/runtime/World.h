#pragma once
// The runtime's view of a world: the public World plus its inside.
#include "platform/engine.h"
#include "runtime/WorldImpl.h"
