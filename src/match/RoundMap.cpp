/*
 * Combines the round counter stored on this device with the map list shared by the room, and turns
 * the resulting index into a template path.
 */
#include "match/RoundMap.h"

#include "platform/app.h"
#include "platform/prefs.h"
#include "platform/room.h"

namespace scramble {

std::optional<int> CurrentRoundMapIndex() {
  const Value* modes = Room::GetRoomProperty("modes");
  const ByteArray* list = modes ? modes->As<ByteArray>() : nullptr;
  if (!list) {
    Debug::LogError(std::string("Room property \"modes\" is not a byte array: ") +
                    (modes ? modes->ToString() : "missing"));
    return std::nullopt;
  }
  const int round = PlayerPrefs::GetInt("GameModeOrder");
  // The counter and the list come from different stores and can disagree. With a list of 4, 0, 7,
  // counter 2 gives map 7, while counter 3 is refused.
  if (round < 0 || round >= static_cast<int>(list->size())) {
    Debug::LogError("Round " + std::to_string(round) + " has no map in \"modes\" (" +
                    std::to_string(list->size()) + " entries)");
    return std::nullopt;
  }
  return (*list)[round];
}

std::string MapTemplatePath(int mapIndex) { return "GameModes/GameMode" + std::to_string(mapIndex); }

}  // namespace scramble
