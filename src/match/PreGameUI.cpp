/*
 * Fills the panel once from the map template of the current round, then searches every frame for a
 * live GameModeHandler and hides on the first hit. The delayed check scheduled in Start repeats
 * the same search, so that component is the sole sign that the map has arrived. A failed map or
 * template look-up leaves the labels untouched but does not stop the timeout.
 */
#include "match/PreGameUI.h"

#include "match/GameModeHandler.h"
#include "match/RoundMap.h"
#include "platform/app.h"
#include "platform/room.h"

namespace scramble {

namespace {
constexpr float kGiveUpAfter = 20;
}

const MethodTable* PreGameUI::Methods() const {
  // The timed call finds its method by this string, so the name here and the one given to Invoke
  // in Start must stay the same.
  static const MethodTable table = MethodTable::Of<PreGameUI>()
                                       .Invokable("CheckGamemode", &PreGameUI::CheckGamemode)
                                       .Invokable("Hide", &PreGameUI::Hide);
  return &table;
}

void PreGameUI::Start() {
  // Without a readable map list there is nothing to present; the give-up check still runs, as
  // such a round can never load its map.
  if (auto mapIndex = CurrentRoundMapIndex()) {
    Template templ = Resources::Load(MapTemplatePath(*mapIndex));
    if (const GameModeHandler* rules = templ.Peek<GameModeHandler>()) {
      // The cast drops fractions: a limit of 90.5 is shown as "90 SECONDS".
      FillInfo(rules->MapName, rules->MapType, rules->MapDesc,
               static_cast<int>(rules->timeToCompleteLevel), rules->MapImage);
    } else {
      Debug::LogError("No round rules on map template " + MapTemplatePath(*mapIndex));
    }
  }
  Invoke("CheckGamemode", kGiveUpAfter);
}

void PreGameUI::Update() {
  if (FindObjectOfType<GameModeHandler>()) Hide();
}

void PreGameUI::FillInfo(const std::string& mN, const std::string& mT, const std::string& mD,
                         int mTime, const Sprite& sprite) {
  if (mapName) mapName->text = mN;
  if (mapType) mapType->text = mT;
  if (mapDesc) mapDesc->text = mD;
  if (mapTime) mapTime->text = std::to_string(mTime) + " SECONDS";
  if (mapImg) mapImg->sprite = sprite;
}

void PreGameUI::CheckGamemode() {
  // Hide does not cancel the pending call, so a map that came in time must end it here.
  if (FindObjectOfType<GameModeHandler>()) return;
  Debug::LogError("DISCONNECT");
  Room::Disconnect();
}

void PreGameUI::Hide() { object().SetActive(false); }

}  // namespace scramble
