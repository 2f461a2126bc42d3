#pragma once
/// UTF-8 text: the one decoder of the code base. What players type, what peers and clients send
/// and what the backend stores may hold any bytes; these helpers say whether text is valid,
/// count it in characters (code points) and make it valid.
///
/// Malformed means: a byte that starts no sequence, a sequence cut short, an overlong form, a
/// surrogate half or a value past U+10FFFF. Accepting any of those would let two different byte
/// strings show as the same text. Where malformed text is counted or walked, every malformed
/// byte is one character of its own (the way it shows: one U+FFFD each).
///
/// Plain functions of plain data (the platform data library): no world needed, so the room
/// server and the backend use them too.

#include <cstddef>
#include <string>
#include <string_view>

namespace scramble::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

/// The length in bytes (1 to 4) of the well-formed sequence at `pos`, with its code point in
/// `c`; 0 when the bytes at `pos` are malformed. `pos` must be below text.size().
std::size_t Decode(std::string_view text, std::size_t pos, char32_t& c);

/// Decodes the code point at `pos` and advances `pos` past it. A malformed sequence decodes as
/// U+FFFD and advances by one byte. `pos` must be below text.size().
char32_t Next(std::string_view text, std::size_t& pos);

/// Appends `c` encoded (surrogates and values above U+10FFFF as U+FFFD).
void Append(std::string& out, char32_t c);

/// Whether the whole of `text` is well-formed UTF-8.
bool IsValid(std::string_view text);

/// The text with every malformed byte replaced by U+FFFD.
std::string Sanitize(std::string_view text);

/// Number of characters (code points; malformed bytes count one each).
std::size_t Length(std::string_view text);

/// The first `count` characters of `text` (all of it when it is shorter).
std::string_view Prefix(std::string_view text, std::size_t count);

/// Cuts `text` after its first `count` characters.
void Truncate(std::string& text, std::size_t count);

/// Removes the last character (a malformed byte counts as one); no-op on "".
void PopBack(std::string& text);

/// White space: the ASCII spaces (space, tab, line feed, vertical tab, form feed, carriage
/// return) and the no-break space U+00A0.
bool IsSpace(char32_t c);

/// Control characters: C0 (below U+0020), DEL and C1 (U+0080 to U+009F).
bool IsControl(char32_t c);

/// Empty or white space only. Malformed text is not blank.
bool IsBlank(std::string_view text);

}  // namespace scramble::utf8
