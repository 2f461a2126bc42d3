/*
 * Measures, wraps, fits and paints styled text with ImGui fonts. Text travels as runs that each
 * carry a style; Style builds them, Wrapped puts line feeds into them, and Lines splits them again
 * for measuring and painting. Fitted makes a text fit its box by shrinking it or dropping its
 * oldest lines, while LogLines picks a scrolled window of lines. The fonts are shared by the whole
 * file, so LoadFonts comes before any measuring. The colour helpers choose letters that stand out
 * from their background.
 */
#include "client/UiText.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <filesystem>

namespace scramble::client {

namespace {

constexpr float kFontPixels = 48;  // rasterised once, drawn at any size
std::array<ImFont*, 4> gFonts{};   // regular, bold, italic, bold italic

// Bold adds 1 and italic 2, so bold italic is 3; the order must match the file list in LoadFonts.
// A face that was not loaded falls back to ImGui's current font.
ImFont* FontFor(bool bold, bool italic) {
  ImFont* f = gFonts[(bold ? 1 : 0) + (italic ? 2 : 0)];
  return f ? f : ImGui::GetFont();
}

// A run's own size is in unscaled units and is scaled here, with the minimum applied; a size of 0
// takes the text's size, which is already in pixels.
float RunSize(const TextRun& run, const StyledText& s) {
  return run.size > 0 ? std::max(static_cast<float>(run.size) * s.scale, kMinTextPixels) : s.size;
}

/// Lines of runs: the runs split at line breaks.
std::vector<std::vector<TextRun>> Lines(const std::vector<TextRun>& runs) {
  // Starting with one line means that n breaks give n + 1 lines: "a\n" gives a second, empty line,
  // and no runs at all give one empty line.
  std::vector<std::vector<TextRun>> lines(1);
  for (const TextRun& run : runs) {
    std::size_t start = 0;
    while (true) {
      const std::size_t nl = run.text.find('\n', start);
      TextRun piece = run;
      piece.text = run.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      if (!piece.text.empty()) lines.back().push_back(std::move(piece));
      if (nl == std::string::npos) break;
      lines.emplace_back();
      start = nl + 1;
    }
  }
  return lines;
}

float Width(const TextRun& run, float size, const std::string& text) {
  return FontFor(run.bold, run.italic)->CalcTextSizeA(size, FLT_MAX, 0, text.c_str()).x;
}

// Decodes an sRGB channel to linear light, as luminance weights apply to linear values.
float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

}  // namespace

void LoadFonts() {
  ImGuiIO& io = ImGui::GetIO();
  // Latin with its extensions, general punctuation, currency, arrows, geometric shapes (the
  // drop-down's triangle) and the multiplication sign of the close buttons.
  static const ImWchar kRanges[] = {0x0020, 0x024F, 0x2000, 0x206F, 0x20A0, 0x20CF, 0x2190, 0x21FF,
                                    0x2500, 0x25FF, 0x2700, 0x27BF, 0};
  const char* dir = "/usr/share/fonts/truetype/dejavu/";
  const char* files[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"};
  for (int i = 0; i < 4; ++i) {
    const std::string path = std::string(dir) + files[i];
    // The file is checked first because ImGui can assert on one it cannot open. ImGui keeps the
    // pointer to the ranges until the atlas is built, hence the static table.
    gFonts[static_cast<std::size_t>(i)] =
        std::filesystem::exists(path) ? io.Fonts->AddFontFromFileTTF(path.c_str(), kFontPixels, nullptr, kRanges) : nullptr;
  }
  // Only the regular face gets a substitute; the other slots may stay null, which FontFor handles.
  if (!gFonts[0]) {
    ImFontConfig config;
    config.SizePixels = 26;
    gFonts[0] = io.Fonts->AddFontDefault(&config);
  }
  io.FontDefault = gFonts[0];
}

ImU32 ToImColor(const Color& c, float alpha) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a * alpha, 0.0f, 1.0f)));
}

float Luminance(const Color& c) { return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b); }

// The order of the colours does not matter. The result runs from 1 for equal luminance to 21 for
// white on black (1.05 / 0.05), and the 0.05 keeps the divisor above zero.
float ContrastRatio(const Color& a, const Color& b) {
  const float la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Keeps the preferred colour when its contrast is at least 4.5, otherwise takes the better of
// white and near-black, with the preferred alpha. White on white has ratio 1 and so turns dark.
Color InkFor(const Color& preferred, const Color& behind) {
  if (ContrastRatio(preferred, behind) >= 4.5f) return preferred;
  const Color white{1, 1, 1, preferred.a}, dark{0.08f, 0.08f, 0.1f, preferred.a};
  return ContrastRatio(white, behind) >= ContrastRatio(dark, behind) ? white : dark;
}

StyledText Style(const std::string& text, bool rich, const Color& color, float referenceSize, float scale) {
  return StyledText{rich ? RichText::Parse(text) : std::vector<TextRun>{TextRun{text}}, color,
                    std::max(referenceSize * scale, kMinTextPixels), scale};
}

// A line is as tall as its largest run but never less than the base size, so empty lines take up
// room. Two plain lines at 20 pixels measure 2 × 23 = 46.
ImVec2 Measure(const StyledText& s) {
  float width = 0, height = 0;
  for (const auto& line : Lines(s.runs)) {
    float w = 0, h = s.size;
    for (const TextRun& run : line) {
      const float size = RunSize(run, s);
      w += Width(run, size, run.text);
      h = std::max(h, size);
    }
    width = std::max(width, w);
    height += h * 1.15f;
  }
  return {width, height};
}

// Breaks lines greedily at spaces. The position x carries over from run to run, so a change of
// style in mid-line does not start a new line.
StyledText Wrapped(const StyledText& s, float width) {
  StyledText out = s;
  out.runs.clear();
  float x = 0;
  for (const TextRun& run : s.runs) {
    const float size = RunSize(run, s);
    TextRun piece = run;
    piece.text.clear();
    std::size_t i = 0;
    while (i < run.text.size()) {
      if (run.text[i] == '\n') {
        piece.text += '\n';
        x = 0;
        ++i;
        continue;
      }
      // A word with the spaces after it.
      std::size_t end = run.text.find_first_of(" \n", i);
      if (end == std::string::npos) end = run.text.size();
      std::size_t spaces = end;
      while (spaces < run.text.size() && run.text[spaces] == ' ') ++spaces;
      const std::string word = run.text.substr(i, end - i);
      const float w = Width(run, size, word);
      // The spaces after a word are not counted here: at x = 80 in a width of 100, a word of 15
      // fits even if its space would not. A word at the start of a line is never broken, so one
      // wider than the box sticks out.
      if (x > 0 && x + w > width) {
        while (!piece.text.empty() && piece.text.back() == ' ') piece.text.pop_back();
        piece.text += '\n';
        x = 0;
      }
      const std::string withSpaces = run.text.substr(i, spaces - i);
      piece.text += withSpaces;
      x += Width(run, size, withSpaces);
      i = spaces;
    }
    out.runs.push_back(std::move(piece));
  }
  return out;
}

StyledText Fitted(const StyledText& s, const Rect& rect, bool latestLines) {
  StyledText t = Wrapped(s, rect.width);
  ImVec2 m = Measure(t);
  if (latestLines) {
    // Drop whole lines from the front until the rest fits.
    while (m.y > rect.height + 0.5f) {
      bool dropped = false;
      // A line can span several runs: with "ab" and "c\nd", the first is emptied and the second
      // cut to "d".
      for (TextRun& run : t.runs) {
        const std::size_t nl = run.text.find('\n');
        if (nl == std::string::npos) {
          if (run.text.empty()) continue;
          run.text.clear();
          dropped = true;
          continue;  // the line goes on in the next run
        }
        run.text.erase(0, nl + 1);
        dropped = true;
        break;
      }
      std::erase_if(t.runs, [](const TextRun& r) { return r.text.empty(); });
      if (!dropped || t.runs.empty()) break;
      m = Measure(t);
    }
    return t;
  }
  float size = s.size;
  // Each pass wraps the original text anew at a smaller size. The 0.95 cap makes every pass shrink
  // by at least 5%, and the loop stops after six passes or at the minimum size, so the result may
  // still overflow.
  for (int i = 0; i < 6 && (m.x > rect.width + 0.5f || m.y > rect.height + 0.5f) && size > kMinTextPixels; ++i) {
    const float ratio = std::min(rect.width / std::max(m.x, 1.0f), rect.height / std::max(m.y, 1.0f));
    size = std::max(kMinTextPixels, size * std::min(ratio, 0.95f));
    StyledText smaller = s;
    smaller.size = size;
    // Runs with their own size follow the scale rather than the size, so both shrink by the same
    // factor.
    smaller.scale = s.scale * size / s.size;
    t = Wrapped(smaller, rect.width);
    m = Measure(t);
  }
  return t;
}

namespace {
StyledText JoinLines(const StyledText& style, const std::vector<std::vector<TextRun>>& lines, std::size_t begin,
                     std::size_t end) {
  StyledText out = style;
  out.runs.clear();
  for (std::size_t i = begin; i < end; ++i) {
    // Breaks go between lines only; one after the last would make Lines count an extra empty line.
    if (i > begin) out.runs.push_back(TextRun{"\n"});
    for (const TextRun& run : lines[i]) out.runs.push_back(run);
  }
  return out;
}
}  // namespace

LogView LogLines(const StyledText& s, const Rect& rect, int linesBack) {
  StyledText wrapped = Wrapped(s, rect.width);
  std::vector<std::vector<TextRun>> lines = Lines(wrapped.runs);
  // A log whose lines each begin with a line feed starts with an empty one.
  while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  const std::size_t n = lines.size();
  auto fits = [&](std::size_t begin, std::size_t end) { return Measure(JoinLines(wrapped, lines, begin, end)).y <= rect.height + 0.5f; };
  // How many lines from the oldest fill the rectangle.
  std::size_t fromStart = 0;
  while (fromStart < n && fits(0, fromStart + 1)) ++fromStart;
  LogView view;
  view.lines = static_cast<int>(n);
  // Counting at least one line as fitting lets the view reach the oldest line even if it is too
  // tall, and the inner min keeps an empty log at 0.
  view.mostBack = static_cast<int>(n - std::min(n, std::max<std::size_t>(fromStart, 1)));
  view.linesBack = std::clamp(linesBack, 0, view.mostBack);
  const std::size_t end = n - static_cast<std::size_t>(view.linesBack);
  std::size_t begin = end;
  while (begin > 0 && fits(begin - 1, end)) --begin;
  if (begin == end && end > 0) --begin;  // a line taller than the box still shows
  view.shown = JoinLines(wrapped, lines, begin, end);
  return view;
}

// Relies on the anchors being numbered row by row, three to a row: 5 is column 2, row 1, so
// right-aligned and vertically centred. Centred text larger than the box overflows equally on both
// sides.
ImVec2 Aligned(TextAnchor anchor, const Rect& r, ImVec2 size) {
  const int column = static_cast<int>(anchor) % 3;
  const int row = static_cast<int>(anchor) / 3;
  const float x = column == 0 ? r.x : column == 1 ? r.x + (r.width - size.x) * 0.5f : r.x + r.width - size.x;
  const float y = row == 0 ? r.y : row == 1 ? r.y + (r.height - size.y) * 0.5f : r.y + r.height - size.y;
  return {x, y};
}

// Every line starts at the same x, so an anchor aligns the block as a whole. The 1.15 line step
// must match the one in Measure, or text would not fill the height it was fitted to.
void PaintText(ImDrawList& list, const StyledText& s, ImVec2 at, float alpha) {
  float y = at.y;
  for (const auto& line : Lines(s.runs)) {
    float x = at.x, h = s.size;
    for (const TextRun& run : line) h = std::max(h, RunSize(run, s));
    for (const TextRun& run : line) {
      const float size = RunSize(run, s);
      ImFont* font = FontFor(run.bold, run.italic);
      const Color color = run.color ? Color{run.color->r, run.color->g, run.color->b, run.color->a * s.color.a} : s.color;
      // Smaller runs are moved down so that all runs in a line share a bottom edge.
      const ImVec2 p(x, y + (h - size));
      const float o = std::max(1.0f, size / 22.0f);
      const Color outline = Luminance(color) > 0.3f ? Color{0, 0, 0, 0.6f * color.a} : Color{1, 1, 1, 0.5f * color.a};
      // Four shifted copies form the outline and must be drawn before the letters, which would
      // otherwise be covered. At 44 pixels the shift is 2.
      for (const ImVec2 d : {ImVec2(-o, 0), ImVec2(o, 0), ImVec2(0, -o), ImVec2(0, o)}) {
        list.AddText(font, size, ImVec2(p.x + d.x, p.y + d.y), ToImColor(outline, alpha), run.text.c_str());
      }
      list.AddText(font, size, p, ToImColor(color, alpha), run.text.c_str());
      x += Width(run, size, run.text);
    }
    y += h * 1.15f;
  }
}

}  // namespace scramble::client
