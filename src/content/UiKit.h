#pragma once
/// Interface pieces the scenes are laid out from. Places and sizes are reference pixels of the
/// 1280 x 720 canvas (see RectTransform).

#include "platform/engine.h"
#include "platform/ui.h"

#include <string>

namespace scramble::content {

// Points of a parent's rectangle, from its top-left corner.
inline constexpr Vector2 kTopLeft{0, 0}, kTop{0.5f, 0}, kTopRight{1, 0};
inline constexpr Vector2 kLeft{0, 0.5f}, kCentre{0.5f, 0.5f}, kRight{1, 0.5f};
inline constexpr Vector2 kBottomLeft{0, 1}, kBottom{0.5f, 1}, kBottomRight{1, 1};

inline RectTransform& LayoutOf(Object& o) {
  RectTransform* r = o.GetComponent<RectTransform>();
  return r ? *r : o.AddComponent<RectTransform>();
}

/// Puts `o` at a point of its parent's rectangle (its pivot there too), `size` big, the pivot
/// `offset` away from the point.
inline RectTransform& Place(Object& o, Vector2 point, Vector2 size, Vector2 offset = {0, 0}) {
  return LayoutOf(o).At(point, size, offset);
}

/// Spreads `o` over its parent's rectangle, inset on every side.
inline RectTransform& Fill(Object& o, float inset = 0) { return LayoutOf(o).Span({0, 0}, {1, 1}, inset); }

/// A centred text label as a child of `parent`.
inline Text& Label(Object& parent, std::string name, std::string text, int fontSize = 22) {
  Object& o = Object::Create(std::move(name), &parent);
  auto& label = o.AddComponent<Text>(std::move(text));
  label.fontSize = fontSize;
  label.alignment = TextAnchor::MiddleCenter;
  label.color = Color{1, 1, 1, 1};
  return label;
}

/// Makes `panel` a modal one: a dim backdrop over the whole screen that takes every click, with
/// a centred card of `size` for its contents, which is returned. The card's children stack in
/// a column.
inline Object& ModalCard(Object& panel, Vector2 size, std::string cardName = "Card") {
  if (!panel.GetComponent<Image>()) panel.AddComponent<Image>().color = Color{0, 0, 0, 0.6f};
  Fill(panel);
  Object& card = Object::Create(std::move(cardName), &panel);
  card.AddComponent<Image>().color = Color{0.1f, 0.11f, 0.2f, 1};
  RectTransform& layout = Place(card, kCentre, size);
  layout.padding = 22;
  layout.spacing = 12;
  return card;
}

}  // namespace scramble::content
