#pragma once
/// Interface pieces the scenes are laid out from.

#include "platform/engine.h"
#include "platform/ui.h"

#include <string>

namespace scramble::content {

/// A centred text label as a child of `parent`.
inline Text& Label(Object& parent, std::string name, std::string text, int fontSize = 28) {
  Object& o = Object::Create(std::move(name), &parent);
  auto& label = o.AddComponent<Text>(std::move(text));
  label.fontSize = fontSize;
  label.alignment = TextAnchor::MiddleCenter;
  return label;
}

}  // namespace scramble::content
