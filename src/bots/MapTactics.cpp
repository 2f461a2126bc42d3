// The bots' map tactics, the hook they share: which map kind has an opinion this frame, at the
// bot's reaction time (dash doors and a jump over a hole every frame), and the memories kept per round. Each kind's
// own play is in its own file: MapTacticsHex.cpp, MapTacticsTiles.cpp, MapTacticsDoors.cpp,
// MapTacticsFruit.cpp.
#include "bots/MapTactics.h"

#include "bots/MapTacticsKit.h"

namespace scramble::bots {

using namespace tactics;

void MapTactics::Restart() {
  nextLook_ = -1;
  last_.reset();
  hexTarget_ = -1;
  tileTarget_ = -1;
  tileJump_ = false;
  tileJumping_ = false;
}

void MapTactics::ForgetOtherRounds(const void* map) {
  if (map == round_) return;
  round_ = map;
  brokenTiles_.clear();
  heldTiles_.clear();
  tileBias_.clear();
  tileTops_.clear();
  solidDoors_.clear();
  doorChoice_.clear();
  doorWall_ = -1;
  Restart();
}

std::optional<BotCommand> MapTactics::Think(const BotSense& sense) {
  if (sense.time < nextLook_) {
    if (!last_) return std::nullopt;
    BotCommand held = *last_;
    held.jump = sense.time < jumpUntil_;
    return held;
  }
  std::optional<Aim> aim = Doors(sense);
  // Before a jump over a hole in a tile field too.
  if (!aim && tileJump_) aim = Tiles(sense);
  if (aim) {
    // In front of a wall it watches every frame: the take-off has a short window.
    BotCommand c = BotSteering::AxesFor(aim->target - sense.position, sense.cameraYaw, aim->speed * skill_.speed);
    if (aim->jump && sense.grounded && sense.time >= jumpUntil_) jumpUntil_ = sense.time + kJumpHold;
    c.jump = sense.time < jumpUntil_;
    last_.reset();
    return c;
  }
  if (sense.time < nextLook_) {
    if (!last_) return std::nullopt;
    BotCommand held = *last_;
    held.jump = sense.time < jumpUntil_;
    return held;
  }
  nextLook_ = sense.time + skill_.reaction;

  aim = Hex(sense);
  if (!aim) aim = Tiles(sense);
  if (!aim) aim = Fruit(sense);
  if (!aim) {
    last_.reset();
    return std::nullopt;
  }
  BotCommand c = BotSteering::AxesFor(aim->target - sense.position, sense.cameraYaw, aim->speed * skill_.speed);
  if (aim->jump && sense.grounded && sense.time >= jumpUntil_) jumpUntil_ = sense.time + kJumpHold;
  c.jump = sense.time < jumpUntil_;
  last_ = c;
  return c;
}

}  // namespace scramble::bots
