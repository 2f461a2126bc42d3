#pragma once
/// `LinkMobile`: opens the address a "more games" control passes (a store or web page). The
/// game keeps running; an address the device cannot handle has no effect on the game.

#include "platform/engine.h"

#include <string>

namespace scramble {

class LinkMobile : public Component {
 public:
  const MethodTable* Methods() const override;

  void moreGames(std::string url);
};

}  // namespace scramble
