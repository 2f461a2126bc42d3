#pragma once
/// Text as the interface draws it: the fonts, styled runs, measuring, word wrap and fitting a
/// text to a rectangle, and painting it. Sizes are screen pixels; a style's size is never
/// below `kMinTextPixels`.

#include "platform/math.h"
#include "platform/ui.h"

#include <imgui.h>

#include <string>
#include <vector>

namespace scramble::client {

/// The smallest text drawn, in screen pixels, however small the window.
constexpr float kMinTextPixels = 12;

/// Loads the interface's fonts into ImGui's atlas (the glyphs of every character the interface
/// writes); call once after ImGui's context exists and before the atlas is built.
void LoadFonts();

ImU32 ToImColor(const Color& c, float alpha = 1);

/// Relative luminance and contrast ratio of two colours, as the web's accessibility rules
/// define them (1 to 21).
float Luminance(const Color& c);
float ContrastRatio(const Color& a, const Color& b);
/// `preferred` if it reads against `behind` (4.5:1), else white or near-black, whichever
/// reads better.
Color InkFor(const Color& preferred, const Color& behind);

struct StyledText {
  std::vector<TextRun> runs;
  Color color;
  float size;   ///< screen pixels of the runs without a size of their own
  float scale;  ///< screen pixels per reference pixel, for the runs' own sizes
};

StyledText Style(const std::string& text, bool rich, const Color& color, float referenceSize, float scale);
/// The size of the text with its line breaks.
ImVec2 Measure(const StyledText& s);
/// Line breaks put at spaces so that no line is wider than `width` where words allow.
StyledText Wrapped(const StyledText& s, float width);
/// The text wrapped to the rectangle's width and, where it is still too large, drawn smaller
/// (down to the smallest size); with `latestLines` a text too high keeps its last lines instead.
StyledText Fitted(const StyledText& s, const Rect& rect, bool latestLines = false);

/// A log's view: the lines that fit the rectangle, ending `linesBack` lines before its newest
/// (wrapped) line.
struct LogView {
  StyledText shown;
  int linesBack = 0;  ///< as asked, kept between 0 and `mostBack`
  int mostBack = 0;   ///< the farthest back that still fills the rectangle: the oldest line at the top
  int lines = 0;      ///< wrapped lines of the whole log
};
LogView LogLines(const StyledText& s, const Rect& rect, int linesBack);

/// Where a box of `size` goes inside `r` for the anchor.
ImVec2 Aligned(TextAnchor anchor, const Rect& r, ImVec2 size);
/// Draws the text with its top-left corner at `at`, with a thin outline in the contrasting
/// colour.
void PaintText(ImDrawList& list, const StyledText& s, ImVec2 at, float alpha = 1);

}  // namespace scramble::client
