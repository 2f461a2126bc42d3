/*
 * Splits markup into runs of uniformly styled text in one left-to-right scan with a stack of open
 * tags. Parse holds text back from textStart until a tag takes effect, then emits it in the style
 * the stack had before that tag. Tags that are unknown, wrongly nested or too deep stay in the
 * text as written. Strip joins the text of the runs, and Plain wraps a string so that Parse
 * returns it literally. ParseColor and ToHtmlRGB convert colors from and to text.
 */
#include "platform/ui/RichText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace scramble {

namespace {

enum class TagKind : std::uint8_t { Bold, Italic, Size, Color };

// size has meaning only for a Size tag and color only for a Color tag; for other kinds they are
// placeholders.
struct OpenTag {
  TagKind kind;
  int size = 0;
  Color color;
};

// A tag longer than this is taken as text: the markup of a real tag is short, and bounding the
// search keeps the parse linear on hostile input such as a long run of '<'.
constexpr std::size_t kMaxTagLength = 64;

// Matched exactly, so names must be in lower case; ParseColor unpacks red from the high byte, then
// green, then blue.
constexpr std::pair<std::string_view, std::uint32_t> kNamedColors[] = {
    {"aqua", 0x00ffff},      {"black", 0x000000},  {"blue", 0x0000ff},   {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},      {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff}, {"green", 0x008000},
    {"grey", 0x808080},      {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},  {"magenta", 0xff00ff},
    {"maroon", 0x800000},    {"navy", 0x000080},   {"olive", 0x808000},  {"orange", 0xffa500},
    {"purple", 0x800080},    {"red", 0xff0000},    {"silver", 0xc0c0c0}, {"teal", 0x008080},
    {"white", 0xffffff},     {"yellow", 0xffff00},
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<OpenTag> ParseOpening(std::string_view tag) {
  if (tag == "b") return OpenTag{TagKind::Bold, 0, {}};
  if (tag == "i") return OpenTag{TagKind::Italic, 0, {}};
  if (tag.starts_with("size=")) {
    std::string_view v = tag.substr(5);
    int size = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), size);
    // from_chars stops at the first character it cannot use, so the end is compared too: "12px"
    // yields 12 but is refused. Accepted sizes run from 1 to 1000.
    if (ec != std::errc() || end != v.data() + v.size() || size <= 0 || size > 1000) {
      return std::nullopt;
    }
    return OpenTag{TagKind::Size, size, {}};
  }
  if (tag.starts_with("color=")) {
    std::string_view v = tag.substr(6);
    // Quotes come off only as a pair; the length test keeps a lone quote from counting as both
    // ends.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (auto color = RichText::ParseColor(v)) return OpenTag{TagKind::Color, 0, *color};
  }
  return std::nullopt;
}

// "plain=N": the number of literal bytes that follow the tag.
std::optional<std::size_t> ParsePlain(std::string_view tag) {
  if (!tag.starts_with("plain=")) return std::nullopt;
  const std::string_view v = tag.substr(6);
  std::size_t length = 0;
  // The unsigned type makes from_chars reject a minus sign, and a number too large for size_t sets
  // ec. Zero is accepted and gives no literal text.
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), length);
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return length;
}

std::optional<TagKind> ParseClosing(std::string_view tag) {
  if (tag == "/b") return TagKind::Bold;
  if (tag == "/i") return TagKind::Italic;
  if (tag == "/size") return TagKind::Size;
  if (tag == "/color") return TagKind::Color;
  return std::nullopt;
}

TextRun StyleOf(const std::vector<OpenTag>& stack) {
  TextRun run;
  // Runs from the outermost tag to the innermost, so an inner size or color wins, and popping it
  // brings the outer one back.
  for (const OpenTag& t : stack) {
    switch (t.kind) {
      case TagKind::Bold: run.bold = true; break;
      case TagKind::Italic: run.italic = true; break;
      case TagKind::Size: run.size = t.size; break;
      case TagKind::Color: run.color = t.color; break;
    }
  }
  return run;
}

bool SameStyle(const TextRun& a, const TextRun& b) {
  return a.color == b.color && a.bold == b.bold && a.italic == b.italic && a.size == b.size;
}

void AppendText(std::vector<TextRun>& runs, const std::vector<OpenTag>& stack,
                std::string_view text) {
  if (text.empty()) return;
  TextRun style = StyleOf(stack);
  // Joining equal neighbours keeps the runs few: a bold pair around nothing leaves the text on
  // both sides in a single run.
  if (!runs.empty() && SameStyle(runs.back(), style)) {
    runs.back().text.append(text);
    return;
  }
  style.text = std::string(text);
  runs.push_back(std::move(style));
}

}  // namespace

std::vector<TextRun> RichText::Parse(std::string_view markup) {
  std::vector<TextRun> runs;
  std::vector<OpenTag> stack;
  std::size_t pos = 0;
  std::size_t textStart = 0;
  while (pos < markup.size()) {
    if (markup[pos] != '<') {
      ++pos;
      continue;
    }
    // The window includes the closing bracket, so a tag holds at most 63 characters. When the
    // opening bracket is the last character, substr gives an empty view.
    const std::string_view window = markup.substr(pos + 1, kMaxTagLength);
    const std::size_t length = window.find('>');
    // A second opening bracket before the closing one makes the first plain text; moving on by one
    // character lets the inner one still be tried as a tag.
    if (length == std::string_view::npos || window.substr(0, length).find('<') != std::string_view::npos) {
      ++pos;
      continue;
    }
    const std::string_view tag = window.substr(0, length);
    const std::size_t close = pos + 1 + length;
    bool consumed = false;
    if (auto plain = ParsePlain(tag)) {
      AppendText(runs, stack, markup.substr(textStart, pos - textStart));
      const std::size_t begin = close + 1;
      // A count past the end takes what is left: plain=10 before 4 remaining bytes yields those 4.
      // The bytes are skipped as a block, so tags among them are not interpreted.
      const std::size_t length = std::min(*plain, markup.size() - std::min(begin, markup.size()));
      AppendText(runs, stack, markup.substr(std::min(begin, markup.size()), length));
      pos = begin + length;
      textStart = pos;
      continue;
    }
    if (auto kind = ParseClosing(tag)) {
      // Only the innermost open tag can be closed: with bold and then italic open, a closing bold
      // tag stays in the text.
      if (!stack.empty() && stack.back().kind == *kind) {
        // Must come before the pop, since AppendText takes its style from the stack.
        AppendText(runs, stack, markup.substr(textStart, pos - textStart));
        stack.pop_back();
        consumed = true;
      }
    } else if (auto opening = ParseOpening(tag)) {
      if (static_cast<int>(stack.size()) < kMaxDepth) {
        AppendText(runs, stack, markup.substr(textStart, pos - textStart));
        stack.push_back(*opening);
        consumed = true;
      }
    }
    if (consumed) {
      pos = close + 1;
      textStart = pos;
    } else {
      // textStart stays where it is, so the rejected tag is emitted as part of the surrounding
      // text.
      ++pos;
    }
  }
  // Tags still open at the end are no error; they style the text up to here.
  AppendText(runs, stack, markup.substr(textStart));
  return runs;
}

std::string RichText::Strip(std::string_view markup) {
  std::string out;
  for (const TextRun& run : Parse(markup)) out += run.text;
  return out;
}

std::string RichText::Plain(std::string_view text) {
  // The count is in bytes, as Parse expects, so the text needs no escaping even if it contains
  // tags itself.
  std::string out = "<plain=" + std::to_string(text.size()) + ">";
  out.append(text);
  return out;
}

std::optional<Color> RichText::ParseColor(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.front() != '#') {
    for (const auto& [name, rgb] : kNamedColors) {
      if (name == text) {
        return Color{((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f,
                     (rgb & 0xff) / 255.0f, 1};
      }
    }
    return std::nullopt;
  }
  const std::string_view hex = text.substr(1);
  // Checked up front so that the -1 of HexDigit cannot enter the arithmetic below.
  for (char c : hex) {
    if (HexDigit(c) < 0) return std::nullopt;
  }
  // Alpha stays 1 when only three or six digits are given.
  float channels[4] = {1, 1, 1, 1};
  if (hex.size() == 3 || hex.size() == 4) {
    // Multiplying by 17 doubles the digit: 8 becomes 136, or 0x88, so #f80 equals #ff8800.
    for (std::size_t i = 0; i < hex.size(); ++i) channels[i] = HexDigit(hex[i]) * 17 / 255.0f;
  } else if (hex.size() == 6 || hex.size() == 8) {
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
      channels[i] = (HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1])) / 255.0f;
    }
  } else {
    return std::nullopt;
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}

std::string RichText::ToHtmlRGB(const Color& color) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (float channel : {color.r, color.g, color.b}) {
    // Converting NaN to int is undefined and clamp would let it through, so non-finite channels
    // become 0. A channel of 0.5 scales to 127.5, rounds to 128 and prints as "80"; alpha is
    // dropped.
    const float scaled = std::isfinite(channel) ? std::round(channel * 255.0f) : 0.0f;
    const int v = static_cast<int>(std::clamp(scaled, 0.0f, 255.0f));
    out.push_back(kDigits[v >> 4]);
    out.push_back(kDigits[v & 15]);
  }
  return out;
}

}  // namespace scramble
