#pragma once
/// `WindowContent`: what the window steps and draws. A game session, where the person at the
/// window plays in the player's world, or a watched match, where they look at any peer's world
/// (or through a camera of their own) and a panel beside the view tells the match's story.

#include "client/FrameRecord.h"
#include "client/SceneRenderer.h"
#include "platform/engine.h"

#include <optional>
#include <string>

struct ImDrawList;

namespace scramble::client {

class WindowContent {
 public:
  virtual ~WindowContent() = default;

  /// The world drawn this frame (its scene, its interface, its sounds).
  virtual World& shown() = 0;
  /// Whether the person at the window plays in `shown()`: their keys, pointer and typing reach
  /// it. Otherwise they only look, and their keys go to `OnKey`.
  virtual bool playable() const = 0;
  /// Advances by `realSeconds` of real time since the previous call.
  virtual void Advance(double realSeconds) = 0;
  /// Seconds of the content's own clock.
  virtual double time() const = 0;
  /// The active scene of the shown world.
  virtual std::string scene() = 0;
  virtual bool quitRequested() = 0;
  /// The window is closing: a last moment, at most `maxWaitSeconds`, for what must go out.
  virtual void Close(double maxWaitSeconds) = 0;

  /// Looking only: a key went down or up (GLFW key code and action; shift held), and the
  /// pointer moved by pixels while the secondary button is held.
  virtual void OnKey(int /*glfwKey*/, int /*action*/, bool /*shift*/) {}
  virtual void OnLook(double /*dx*/, double /*dy*/) {}
  /// A viewpoint of the window's own instead of the shown world's camera.
  virtual std::optional<ViewPoint> viewPoint() { return std::nullopt; }
  /// Pixels of the window's width kept beside the view for `DrawBeside` (0: none).
  virtual int besideWidth(int /*windowWidth*/) const { return 0; }
  /// Draws in the strip beside the view (x from `left`, the window's height) and notes its
  /// texts in `record`.
  virtual void DrawBeside(ImDrawList& /*list*/, float /*left*/, float /*width*/, float /*height*/, FrameRecord& /*record*/) {}
  /// What the picture is seen from, for the screenshot records ("" when it says nothing new).
  virtual std::string viewName() { return ""; }
};

}  // namespace scramble::client
