#include "match/Character.h"

#include "platform/room.h"

namespace scramble {

bool Character::elim() const {
  if (!Room::IsInRoom(player) || Room::IsInactive(player)) return true;
  const Value* out = Room::GetPlayerProperty(player, "elim");
  return out && out->Get<bool>().value_or(false);
}

}  // namespace scramble
