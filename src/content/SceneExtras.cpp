#include "content/SceneExtras.h"

#include "chat/MultiplayerChat.h"
#include "content/ChatContent.h"
#include "content/PauseMenuContent.h"
#include "menus/AudioWin.h"
#include "menus/DestroyAfterDelay.h"
#include "menus/EnableCursor.h"
#include "menus/LevelManagerLock.h"
#include "menus/RandomSkybox.h"
#include "menus/RandomText.h"
#include "platform/audio.h"
#include "platform/rendering.h"
#include "platform/ui.h"

#include <string>

namespace scramble::content {

namespace {

Button& SceneButton(Object& parent, std::string name, std::string caption, std::string scene) {
  Object& o = Object::Create(std::move(name), &parent);
  o.AddComponent<Image>();
  Object::Create("Label", &o).AddComponent<Text>(std::move(caption)).alignment = TextAnchor::MiddleCenter;
  auto& button = o.AddComponent<Button>();
  button.onClick.AddListener([scene] { SceneManager::LoadScene(scene); });
  return button;
}

void AddChat(Object& parent, bool buffered) {
  MultiplayerChat& panel = AddChatPanel(parent, {.bufferedMsgs = buffered});
  AddChatSwitch(parent, panel);
}

Material Sky(std::string name, Color tint) {
  Material m;
  m.name = std::move(name);
  m.color = tint;
  return m;
}

}  // namespace

void AddLobbyExtras(Object& mainMenu, Object& inRoomPanel) {
  mainMenu.AddComponent<EnableCursor>();
  SceneButton(mainMenu, "LevelsButton", "LEVELS", kLevelSelectScene);
  AddChat(inRoomPanel, true);
}

void AddRoundExtras(Object& hud) {
  AddChat(hud, false);
  AddOverlayChat();
  AddPauseMenu(hud);

  for (const char* panel : {"EliminatedUI", "WinnerUI"}) {
    if (Object* o = hud.FindChild(panel)) o->AddComponent<EnableCursor>();
  }
}

void AddResultsExtras(Object& canvas) {
  canvas.AddComponent<EnableCursor>();
  AddChat(canvas, false);

  // While the results show, the next round's sky is drawn (the sky lasts across scene loads)
  // and a tip shows under the results. Drawing them here rather than in the round keeps the
  // round's own random draws (the bots' among them) as they were.
  Object& sky = Object::Create("Sky");
  sky.AddComponent<RandomSkybox>().skyBox = {Sky("SkyMorning", {0.55f, 0.8f, 1, 1}), Sky("SkyNoon", {0.35f, 0.65f, 1, 1}),
                                             Sky("SkySunset", {1, 0.6f, 0.4f, 1}), Sky("SkyCandy", {1, 0.75f, 0.9f, 1})};
  if (Object* results = canvas.FindChild("ResultsScreen")) {
    Object& tip = Object::Create("LoadingTip", results);
    tip.AddComponent<Text>().alignment = TextAnchor::MiddleCenter;
    tip.AddComponent<RandomText>().randomTexts = {
        "Tip: jump early at the gaps, the edge is slippery.",
        "Tip: falling on a race map sends you back to the last checkpoint.",
        "Tip: on survival maps, stay near the middle.",
        "Tip: press T to chat, Enter for the chat panel.",
        "Tip: the pause button has sensitivity and graphics settings.",
    };
  }
  if (Object* winner = canvas.FindChild("WinnerScreen")) {
    // Children of the winner screen start when it is first shown: the fanfare plays then.
    Object& fanfare = Object::Create("WinSound", winner);
    fanfare.AddComponent<AudioSource>();
    fanfare.AddComponent<AudioWin>().audioWin = AudioClip{"Fanfare", 3.5f};
    Object& confetti = Object::Create("WinConfetti", winner);
    auto& particles = confetti.AddComponent<ParticleSystem>();
    particles.duration = 3;
    particles.playOnAwake = true;
    confetti.AddComponent<DestroyAfterDelay>().destroyAfter = 4;
  }
}

void AddLevelSelectScene(Content& content) {
  content.AddScene(kLevelSelectScene, [] {
    Object& canvas = Object::Create("Canvas");
    canvas.AddComponent<EnableCursor>();
    Object::Create("Title", &canvas).AddComponent<Text>("SELECT A LEVEL").alignment = TextAnchor::MiddleCenter;
    Object& grid = Object::Create("Levels", &canvas);
    // Built inactive so that the lock starts with every button in place.
    grid.SetActive(false);
    auto& lock = grid.AddComponent<LevelManagerLock>();
    for (int n = 1; n <= LevelManagerLock::kLevels; ++n) {
      // The game has no levels of its own to open: every level button leads to the lobby,
      // where matches start.
      lock.Level(n) = SceneButton(grid, "Level" + std::to_string(n), std::to_string(n), "MainScene");
    }
    grid.SetActive(true);
    SceneButton(canvas, "BackButton", "BACK", "MainScene");
  });
}

}  // namespace scramble::content
