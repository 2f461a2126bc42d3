#pragma once
// UTF-8 helpers for text widgets: character limits count code points, and text that players
// type may hold any bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace scramble::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

/// Decodes the code point at `pos` and advances `pos` past it. A malformed sequence decodes as
/// U+FFFD and advances by one byte. `pos` must be below text.size().
char32_t Next(std::string_view text, std::size_t& pos);

/// Appends `c` encoded (surrogates and values above U+10FFFF as U+FFFD).
void Append(std::string& out, char32_t c);

/// The text with every malformed byte replaced by U+FFFD.
std::string Sanitize(std::string_view text);

/// Number of code points (malformed bytes count one each).
std::size_t Length(std::string_view text);

/// Cuts `text` after its first `count` code points.
void Truncate(std::string& text, std::size_t count);

/// Removes the last code point (a malformed byte counts as one); no-op on "".
void PopBack(std::string& text);

}  // namespace scramble::utf8
