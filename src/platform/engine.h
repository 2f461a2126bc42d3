#pragma once
/// The engine: worlds, scene objects, components, the frame, methods by name, routines,
/// templates and scenes. See the headers under platform/engine/ for each part's contract.

#include "platform/engine/Component.h"
#include "platform/engine/Methods.h"
#include "platform/engine/Object.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Template.h"
#include "platform/engine/World.h"
#include "platform/math.h"
#include "platform/value.h"
