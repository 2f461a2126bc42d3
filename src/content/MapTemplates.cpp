/*
 * Binds map builders to the template paths under which the content registry holds them. Each
 * builder is handed over as a function and is not called here, so registering lays out no geometry
 * itself. The number in the path is the map's index, which ties this list to the order in the
 * header.
 */
#include "content/MapTemplates.h"

namespace scramble::content {

// The indices run from 0 to 13 without a gap, so another map takes 14. Renumbering an entry
// changes both its path and its template name.
void AddMapTemplates(Content& content) {
  content.AddTemplate("GameModes/GameMode0", Template("GameMode0", BuildRushRoad));
  content.AddTemplate("GameModes/GameMode1", Template("GameMode1", BuildZigzagClimb));
  content.AddTemplate("GameModes/GameMode2", Template("GameMode2", BuildIslandHop));
  content.AddTemplate("GameModes/GameMode3", Template("GameMode3", BuildStaircaseSprint));
  content.AddTemplate("GameModes/GameMode4", Template("GameMode4", BuildLastStand));
  content.AddTemplate("GameModes/GameMode5", Template("GameMode5", BuildRingArena));
  // Maps with floors, doors and fruit of their own.
  content.AddTemplate("GameModes/GameMode6", Template("GameMode6", BuildHexDrop));
  content.AddTemplate("GameModes/GameMode7", Template("GameMode7", BuildHexRebound));
  content.AddTemplate("GameModes/GameMode8", Template("GameMode8", BuildTileTrail));
  content.AddTemplate("GameModes/GameMode9", Template("GameMode9", BuildDoorDash));
  content.AddTemplate("GameModes/GameMode10", Template("GameMode10", BuildFruitFrenzy));
  content.AddTemplate("GameModes/GameMode11", Template("GameMode11", BuildBumperBash));
  content.AddTemplate("GameModes/GameMode12", Template("GameMode12", BuildSpinCycle));
  content.AddTemplate("GameModes/GameMode13", Template("GameMode13", BuildSpinOut));
}

}  // namespace scramble::content
