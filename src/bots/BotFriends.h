#pragma once
/// `BotFriends`: a bot that, once its account is made, opens the friends screen and adds a few
/// other players by name, one name after another, as a player waiting for a match would. It
/// lives beside the `BotPlayer` on the object kept across scene loads.

#include "platform/engine.h"

#include <string>
#include <vector>

namespace scramble::bots {

class BotFriends : public Component {
 public:
  /// The names it looks up, in order.
  std::vector<std::string> names;
  /// Seconds after its account exists before the first name, and between names.
  float firstDelay = 1.5f;
  float betweenNames = 0.3f;

  void Update() override;

  std::size_t namesSent() const { return next_; }

 private:
  float accountSeen_ = -1;
  float lastName_ = -100;
  std::size_t next_ = 0;
};

/// Adds a `BotFriends` that looks up `names` to `root`.
BotFriends& AddFriendLookups(Object& root, std::vector<std::string> names);

}  // namespace scramble::bots
