#pragma once
/// `RectTransform`: where a widget stands on screen, relative to the rectangle of its nearest
/// ancestor that has one, or to the screen.
///
/// Anchors and the pivot are fractions of the parent's rectangle measured from its top-left
/// corner (x to the right, y down): (0, 0) is the top-left corner, (1, 1) the bottom-right.
/// Positions and sizes are in reference pixels of a 1280 x 720 canvas; the window scales them by
/// `CanvasScale`, so a layout keeps its look from a small window to a large one.
///
/// The rectangle spans the anchors (anchorMin to anchorMax) widened by `sizeDelta`, and its
/// pivot stands `anchoredPosition` away from the pivot's place in the anchors' span. Anchors
/// that meet at one point give a rectangle of size `sizeDelta` there.
///
/// Children without a rectangle of their own flow inside the rectangle as `flow` says.

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/ui/Layout.h"

#include <cstdint>

namespace scramble {

class RectTransform : public Component {
 public:
  static constexpr float kReferenceWidth = 1280;
  static constexpr float kReferenceHeight = 720;

  /// How children without a rectangle of their own are laid out inside this one.
  enum class Flow : std::uint8_t {
    Column,  ///< top to bottom, each as wide as the rectangle (labels keep their height)
    Row,     ///< side by side, centred
    Grid,    ///< rows of `cellSize` cells, left to right and top to bottom, centred
  };

  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{0, 0};
  Vector2 sizeDelta{100, 100};

  Flow flow = Flow::Column;
  float padding = 0;           ///< reference pixels kept free inside the edges for the flow
  float spacing = 10;          ///< reference pixels between flowing children
  Vector2 cellSize{80, 60};    ///< a grid's cells, in reference pixels
  /// A label that is longer than the rectangle shows its last lines (a log that scrolls);
  /// otherwise its text shrinks to fit.
  bool showLatestLines = false;

  /// Anchors and pivot at one point of the parent (0..1 each way), `size` reference pixels,
  /// the pivot `offset` away from that point.
  RectTransform& At(Vector2 point, Vector2 size, Vector2 offset = {0, 0});
  /// Spans the parent's rectangle between the fractions `min` and `max`, inset by `inset`
  /// reference pixels on every side.
  RectTransform& Span(Vector2 min, Vector2 max, float inset = 0);

  /// The rectangle in screen pixels inside `parent` (screen pixels), at `scale` screen pixels
  /// per reference pixel.
  Rect Resolve(const Rect& parent, float scale) const;

  /// Screen pixels per reference pixel for a window of `width` x `height`: the reference canvas
  /// fitted inside the window.
  static float CanvasScale(float width, float height);
  /// `rect` moved (and, if larger, shrunk) to lie inside `bounds`.
  static Rect KeptInside(const Rect& rect, const Rect& bounds);
};

}  // namespace scramble
