#pragma once
/// The windowed client: a GLFW window with an OpenGL 3.3 core context that draws the player's
/// world every frame (3D scene, interface, immediate-mode controls), plays its sounds, and
/// feeds the keyboard, mouse and gamepad back into it.

#include "client/GameSession.h"
#include "client/WindowContent.h"

#include <functional>
#include <memory>
#include <string>

namespace scramble::client {

struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool hidden = false;          ///< no window on screen (an offscreen-sized one still draws)
  bool mute = false;
  bool vsync = true;            ///< frames wait for the display's refresh
  /// Save a PNG (and what was drawn, as JSON) here at each scene change and every
  /// `screenshotEvery` seconds of the session's clock; "" for none.
  std::string screenshotDir;
  double screenshotEvery = 5;
  /// Close once the first results scene has been shown for a while (its screenshots taken), or
  /// when it ends sooner.
  bool quitAfterResults = false;
  /// Close after this many seconds of the session's clock; 0 for never.
  double quitAfter = 0;
  /// Print the frame cost (game frame, draw submission, whole frame) per scene at the end.
  bool stats = false;
};

struct ClientOptions {
  SessionOptions session;
  WindowOptions window;
};

/// Runs the client until the window closes or the game quits. Returns the process exit code;
/// errors (no display, no OpenGL 3.3, a bad server address) are printed to standard error.
int RunClient(const ClientOptions& options);

/// Opens the window and runs `make`'s content in it until the window closes or the content
/// quits. `make` runs once the window exists; it returns null with `error` set when the content
/// cannot be made. Returns the process exit code.
int RunWindow(const WindowOptions& options, const std::function<std::unique_ptr<WindowContent>(std::string& error)>& make);

}  // namespace scramble::client
