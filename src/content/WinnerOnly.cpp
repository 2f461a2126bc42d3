/*
 * Switches all children of its object together, on only for the sole character left.
 */
#include "content/WinnerOnly.h"

#include "match/EliminatedHandler.h"
#include "platform/room.h"

namespace scramble::content {

void WinnerOnly::OnEnable() {
  const Ref<EliminatedHandler>& handler = EliminatedHandler::instance.get();
  // The size check comes first because front() needs a non-empty list.
  const bool mine = handler && handler->characters.size() == 1 && Room::InRoom() &&
                    handler->characters.front().player == Room::LocalPlayer();
  for (std::size_t i = 0; i < object().childCount(); ++i) object().GetChild(i)->SetActive(mine);
}

}  // namespace scramble::content
