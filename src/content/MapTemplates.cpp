#include "content/MapTemplates.h"

namespace scramble::content {

void AddMapTemplates(Content& content) {
  content.AddTemplate("GameModes/GameMode0", Template("GameMode0", BuildRushRoad));
  content.AddTemplate("GameModes/GameMode1", Template("GameMode1", BuildZigzagClimb));
  content.AddTemplate("GameModes/GameMode2", Template("GameMode2", BuildIslandHop));
  content.AddTemplate("GameModes/GameMode3", Template("GameMode3", BuildStaircaseSprint));
  content.AddTemplate("GameModes/GameMode4", Template("GameMode4", BuildLastStand));
  content.AddTemplate("GameModes/GameMode5", Template("GameMode5", BuildRingArena));
}

}  // namespace scramble::content
