/*
 * Writes log lines through the world's log, prefixed "[room] " and passed along with the world's
 * current frame count.
 */
#include "net/client/ClientSupport.h"

namespace scramble::net {

void ClientLog::Error(std::string text) const {
  world_.log().Write(LogLevel::Error, "[room] " + text, world_.frameCount());
}

void ClientLog::Info(std::string text) const {
  world_.log().Write(LogLevel::Info, "[room] " + text, world_.frameCount());
}

// Returns `condition` unchanged, so a caller can guard and log in one expression; nothing is
// logged when it holds.
bool ClientLog::Require(bool condition, std::string_view operation, std::string_view why) const {
  if (!condition) Error(std::string(operation) + " refused: " + std::string(why));
  return condition;
}

}  // namespace scramble::net
