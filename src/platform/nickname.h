#pragma once
/// The nickname rule, one for every place a name enters: the nickname screen, `--name` and
/// `--nicknames`, the room server (Hello and SetNickname) and the backend (accounts and the
/// leaderboard). Names are counted in characters (code points of UTF-8), never in bytes, so a
/// twelve-character name in CJK or emoji is as good as one in Latin letters.
///
/// Plain data (the platform data library): the room server and the backend use it too.

#include <cstddef>
#include <string>
#include <string_view>

namespace scramble::nickname {

inline constexpr std::size_t kMinCharacters = 3;
inline constexpr std::size_t kMaxCharacters = 12;
/// The most bytes a nickname takes: twelve characters of at most four bytes each.
inline constexpr std::size_t kMaxBytes = kMaxCharacters * 4;

/// What a receiver refuses in any name it is sent: text that is not valid UTF-8, a control
/// character (a line feed among them), more than `kMaxCharacters` characters. The empty name
/// passes (a player who has not chosen one yet). Empty when there is nothing to refuse, else a
/// short reason ("not valid UTF-8", "a control character", "more than 12 characters").
std::string_view FormProblem(std::string_view name);

/// The whole rule of the nickname screen: the form above, and 3 to 12 characters that are not
/// all white space. Empty when `name` is a nickname, else a short reason.
std::string_view Problem(std::string_view name);

inline bool IsNickname(std::string_view name) { return Problem(name).empty(); }

/// The `number`th of a series of names made from `prefix` ("Bot" → "Bot1", "Bot2", ...): the
/// number is padded with zeros up to the shortest nickname ("B" → "B01") and the prefix is cut
/// so that the number always fits, so the names of a series stay nicknames and distinct.
std::string Numbered(std::string_view prefix, unsigned number);

}  // namespace scramble::nickname
