#pragma once
// What a round looks like on one peer, read from its world: the round's objects and HUD.

#include "match/GameModeHandler.h"
#include "match/GameNetManager.h"
#include "match/InGameUI.h"
#include "match/RoomHandler.h"
#include "platform/engine.h"
#include "platform/room.h"
#include "platform/ui.h"

#include <optional>
#include <string>
#include <vector>

namespace scramble::testing {

/// The round rules of the current map, or nullptr before the map exists.
inline GameModeHandler* Rules() { return FindObjectOfType<GameModeHandler>(); }
inline RoomHandler* RoundView() { return FindObjectOfType<RoomHandler>(); }
inline GameNetManager* NetManager() { return FindObjectOfType<GameNetManager>(); }

inline bool Shown(const Ref<Object>& panel) { return panel && panel->activeInHierarchy(); }
inline bool CountdownShown() {
  InGameUI* hud = InGameUI::instance.get().get();
  return hud && Shown(hud->countdownUI);
}
inline bool WinnerShown() {
  InGameUI* hud = InGameUI::instance.get().get();
  return hud && Shown(hud->winnerUI);
}
inline bool EliminatedShown() {
  InGameUI* hud = InGameUI::instance.get().get();
  return hud && Shown(hud->eliminatedUI);
}

/// The local avatar, or nullptr.
inline Object* LocalAvatar() {
  GameNetManager* net = NetManager();
  return net ? net->player.get() : nullptr;
}

inline bool ElimOf(PlayerHandle p) {
  const Value* v = Room::GetPlayerProperty(p, "elim");
  return v && v->Get<bool>().value_or(false);
}

inline std::string TextOf(std::string_view path) {
  Object* o = Object::Find(path);
  Text* t = o ? o->GetComponent<Text>() : nullptr;
  return t ? t->text : std::string("<no text at ") + std::string(path) + ">";
}

}  // namespace scramble::testing
