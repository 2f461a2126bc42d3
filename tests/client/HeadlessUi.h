#pragma once
// The window's interface without a window: an ImGui context with no renderer behind it, its
// fonts built, and the painter that lays out, draws and operates a world's interface in it.
#include "client/UiPainter.h"

#include <imgui.h>

#include <memory>

namespace scramble::client {

struct HeadlessUi {
  HeadlessUi() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 1.0f / 60;
    painter = std::make_unique<UiPainter>();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~HeadlessUi() {
    painter.reset();
    ImGui::DestroyContext();
  }
  HeadlessUi(const HeadlessUi&) = delete;
  HeadlessUi& operator=(const HeadlessUi&) = delete;

  std::unique_ptr<UiPainter> painter;
};

}  // namespace scramble::client
