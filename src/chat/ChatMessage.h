#pragma once
/// `ChatMessage`: one line of the overlay chat (`RoomChat`), a plain record.

#include <string>

namespace scramble {

struct ChatMessage {
  /// The sender's nickname.
  std::string sender;
  std::string message;
  /// Seconds left to show it while the player is not typing.
  float timer = 0;
};

}  // namespace scramble
