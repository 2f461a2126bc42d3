#pragma once
/// `Text`: a text label (a rich-text label when `richText` is set, the default).

#include "platform/engine/Component.h"
#include "platform/math.h"
#include "platform/ui/Layout.h"

#include <string>
#include <utility>

namespace scramble {

class Text : public Component {
 public:
  Text() = default;
  explicit Text(std::string initial) : text(std::move(initial)) {}

  std::string text;
  Color color{0.196f, 0.196f, 0.196f, 1};
  /// Interpret <b>, <i>, <size> and <color> tags (see RichText.h).
  bool richText = true;
  int fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;

  /// The text as the player reads it: tags removed when `richText` is set.
  std::string displayedText() const;
};

}  // namespace scramble
