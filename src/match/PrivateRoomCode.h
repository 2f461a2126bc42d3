#pragma once
/// The codes that name private rooms: six characters from an alphabet without the look-alikes
/// (no I, L, O, 0 or 1), so a code read aloud or copied from a screen is typed right.

#include <optional>
#include <string>
#include <string_view>

namespace scramble {

struct PrivateRoomCode {
  static constexpr std::string_view kAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
  static constexpr std::size_t kLength = 6;

  /// A new code from the world's random numbers.
  static std::string Make();
  /// The code a player typed, upper-cased, with spaces and dashes dropped; nullopt when what is
  /// left is not six characters of the alphabet.
  static std::optional<std::string> Normalise(std::string_view typed);
};

}  // namespace scramble
