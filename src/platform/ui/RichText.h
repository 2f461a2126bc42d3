#pragma once
/// Rich-text markup of labels: <b>, <i>, <size=N> and <color=...> tags.
///
/// Colours are written "#RRGGBB", "#RRGGBBAA", "#RGB", "#RGBA" or by name ("red", "white",
/// ...). A tag that is not one of these, or a closing tag that does not close the innermost open
/// tag, is shown as it stands; tags still open at the end apply to the rest of the text. The
/// parser takes any bytes (chat messages carry whatever players typed) and nests at most
/// `kMaxDepth` tags; deeper tags are shown as text.
///
/// A plain-text run, `<plain=N>` followed by exactly N bytes, shows those bytes as they stand
/// in the style around it, whatever they contain (a `<plain=...>` made by `Plain()` cannot be
/// closed or escaped from inside). Labels put what a player chose (a nickname, a chat line) into
/// such a run, so that the tags a player typed show literally on every peer while the game's own
/// colour and size tags around them still work. A run longer than the rest of the markup takes
/// the rest.

#include "platform/math.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scramble {

/// A piece of text drawn in one style.
struct TextRun {
  std::string text;
  std::optional<Color> color{};  ///< none: the label's own colour
  bool bold = false;
  bool italic = false;
  int size = 0;                ///< font size in pixels; 0: the label's own size

  friend bool operator==(const TextRun&, const TextRun&) = default;
};

struct RichText {
  static constexpr int kMaxDepth = 32;

  /// The text split into styled runs, tags removed; neighbouring runs differ in style.
  static std::vector<TextRun> Parse(std::string_view markup);
  /// The text as shown: tags removed.
  static std::string Strip(std::string_view markup);

  /// `text` as a plain-text run: shown exactly as it stands inside any markup.
  static std::string Plain(std::string_view text);

  /// A colour in one of the forms above, or none.
  static std::optional<Color> ParseColor(std::string_view text);
  /// "FF8000": the six upper-case hex digits of r, g, b, each channel x 255, rounded and
  /// clamped to 0..255.
  static std::string ToHtmlRGB(const Color& color);
};

}  // namespace scramble
