#pragma once
/// Pointer events for widgets, and the world's keyboard focus among input fields.
///
/// The windowed client (or a test) reports which widget object the pointer went down on or
/// clicked; the event goes to the nearest object, from that one up through its parents, that
/// has an enabled component implementing the handler, and to every such component of that
/// object. Hidden objects receive nothing.

#include "platform/math.h"

namespace scramble {

class InputField;
class Object;

struct PointerEventData {
  Vector2 position{0, 0};  ///< screen pixels from the top-left corner
  int button = 0;          ///< 0 primary, 1 secondary, 2 middle
};

/// Implemented by components that act when a pointer goes down on their widget.
class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& event) = 0;
};

/// Implemented by components that act on a click (press and release) on their widget.
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& event) = 0;
};

struct EventSystem {
  /// Delivers a pointer press on `target`; returns whether a handler received it.
  static bool PointerDown(Object& target, const PointerEventData& event = {});
  /// Delivers a click on `target`; returns whether a handler received it.
  static bool PointerClick(Object& target, const PointerEventData& event = {});
  /// The input field that has the keyboard focus in the current world, or nullptr.
  static InputField* focusedInputField();
};

}  // namespace scramble
