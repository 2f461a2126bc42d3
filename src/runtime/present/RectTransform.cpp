/*
 * Turns anchors, pivot, size and offset into a rectangle within a parent, with y growing from the
 * parent's top. At and Span set up the common layouts that Resolve then computes.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>

namespace scramble {

// One point serves as anchor and pivot, so {1, 0} puts the element's own right top corner on the
// parent's.
RectTransform& RectTransform::At(Vector2 point, Vector2 size, Vector2 offset) {
  anchorMin = anchorMax = pivot = point;
  sizeDelta = size;
  anchoredPosition = offset;
  return *this;
}

RectTransform& RectTransform::Span(Vector2 min, Vector2 max, float inset) {
  anchorMin = min;
  anchorMax = max;
  pivot = (min + max) * 0.5f;
  // Twice the inset, since sizeDelta covers both sides: inset 10 in a 200 wide parent gives width
  // 180 from x 10.
  sizeDelta = {-2 * inset, -2 * inset};
  anchoredPosition = {0, 0};
  return *this;
}

Rect RectTransform::Resolve(const Rect& parent, float scale) const {
  const float left = parent.x + anchorMin.x * parent.width;
  const float right = parent.x + anchorMax.x * parent.width;
  const float top = parent.y + anchorMin.y * parent.height;
  const float bottom = parent.y + anchorMax.y * parent.height;
  const float width = std::max(0.0f, right - left + sizeDelta.x * scale);
  const float height = std::max(0.0f, bottom - top + sizeDelta.y * scale);
  const float pivotX = left + (right - left) * pivot.x + anchoredPosition.x * scale;
  const float pivotY = top + (bottom - top) * pivot.y + anchoredPosition.y * scale;
  return Rect{pivotX - width * pivot.x, pivotY - height * pivot.y, width, height};
}

float RectTransform::CanvasScale(float width, float height) {
  // The smaller ratio makes the reference area fit both ways; the floor keeps the scale positive
  // for a zero-sized window.
  return std::max(0.05f, std::min(width / kReferenceWidth, height / kReferenceHeight));
}

Rect RectTransform::KeptInside(const Rect& rect, const Rect& bounds) {
  Rect r = rect;
  // Shrinking comes first, as std::clamp needs its upper bound not below its lower.
  r.width = std::min(r.width, bounds.width);
  r.height = std::min(r.height, bounds.height);
  r.x = std::clamp(r.x, bounds.x, bounds.x + bounds.width - r.width);
  r.y = std::clamp(r.y, bounds.y, bounds.y + bounds.height - r.height);
  return r;
}

}  // namespace scramble
