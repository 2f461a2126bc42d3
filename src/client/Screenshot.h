#pragma once
/// Screenshots: the bound framebuffer as a PNG (stb's image writer) and the frame's record of
/// what was drawn as JSON beside it.

#include "client/FrameRecord.h"

#include <string>

namespace scramble::client {

/// Writes `<path>.png` and `<path>.json`; returns false (with `error`) when a file cannot be
/// written.
bool SaveScreenshot(const std::string& path, int width, int height, const FrameRecord& record, std::string& error);

}  // namespace scramble::client
