#pragma once
#include "platform/engine.h"

namespace scramble::content {

/// Build index 0: shows nothing and loads "MainScene" at once.
void AddSplashScene(Content& content);

}  // namespace scramble::content
