#pragma once
/// Rendering state: mesh renderers with per-object material instances, cameras, the sky and
/// fog, quality levels with their shadow settings, and particle systems. Headless worlds keep
/// this state for tests; the windowed client draws it. See the headers under
/// platform/rendering/ for each part's contract.

#include "platform/rendering/Camera.h"
#include "platform/rendering/Material.h"
#include "platform/rendering/MeshRenderer.h"
#include "platform/rendering/ParticleSystem.h"
#include "platform/rendering/QualitySettings.h"
#include "platform/rendering/RenderSettings.h"
