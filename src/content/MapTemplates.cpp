#include "content/MapTemplates.h"

#include "content/MapKit.h"

namespace scramble::content {

namespace {
/// A map's template: its builder, then its death height from what the builder laid out, so
/// that a fall off any map ends a moment below its lowest floor.
Template MapTemplate(std::string name, void (*build)(Object&)) {
  return Template(std::move(name), [build](Object& root) {
    build(root);
    if (auto* rules = root.GetComponent<GameModeHandler>()) {
      rules->minYForPlayerDeath = KillHeightOf(root, rules->minYForPlayerDeath);
    }
  });
}
}  // namespace

void AddMapTemplates(Content& content) {
  content.AddTemplate("GameModes/GameMode0", MapTemplate("GameMode0", BuildRushRoad));
  content.AddTemplate("GameModes/GameMode1", MapTemplate("GameMode1", BuildZigzagClimb));
  content.AddTemplate("GameModes/GameMode2", MapTemplate("GameMode2", BuildIslandHop));
  content.AddTemplate("GameModes/GameMode3", MapTemplate("GameMode3", BuildStaircaseSprint));
  content.AddTemplate("GameModes/GameMode4", MapTemplate("GameMode4", BuildLastStand));
  content.AddTemplate("GameModes/GameMode5", MapTemplate("GameMode5", BuildRingArena));
  // Maps with floors, doors and fruit of their own.
  content.AddTemplate("GameModes/GameMode6", MapTemplate("GameMode6", BuildHexDrop));
  content.AddTemplate("GameModes/GameMode7", MapTemplate("GameMode7", BuildHexRebound));
  content.AddTemplate("GameModes/GameMode8", MapTemplate("GameMode8", BuildTileTrail));
  content.AddTemplate("GameModes/GameMode9", MapTemplate("GameMode9", BuildDoorDash));
  content.AddTemplate("GameModes/GameMode10", MapTemplate("GameMode10", BuildFruitFrenzy));
  content.AddTemplate("GameModes/GameMode11", MapTemplate("GameMode11", BuildBumperBash));
  content.AddTemplate("GameModes/GameMode12", MapTemplate("GameMode12", BuildSpinCycle));
  content.AddTemplate("GameModes/GameMode13", MapTemplate("GameMode13", BuildSpinOut));
}

}  // namespace scramble::content
