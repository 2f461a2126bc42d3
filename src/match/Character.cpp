/*
 * Computes a player's outcome from live room state until the first settling call caches it.
 */
#include "match/Character.h"

#include "platform/room.h"

namespace scramble {

bool Character::ReadOut() const {
  if (!Room::IsInRoom(player) || Room::IsInactive(player)) return true;
  const Value* out = Room::GetPlayerProperty(player, "elim");
  // A missing or non-bool value means still in.
  return out && out->Get<bool>().value_or(false);
}

bool Character::elim() const {
  if (!Room::IsInRoom(player)) return true;
  return settledElim_ ? *settledElim_ : ReadOut();
}

void Character::Settle() {
  if (!settledElim_) settledElim_ = ReadOut();
}

void Character::SettleRace(bool placed) {
  // Even a placed finisher is out if ReadOut() says so.
  if (!settledElim_) settledElim_ = !placed || ReadOut();
}

}  // namespace scramble
