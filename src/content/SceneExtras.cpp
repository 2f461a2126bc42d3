#include "content/SceneExtras.h"

#include "chat/MultiplayerChat.h"
#include "content/ChatContent.h"
#include "content/PagedGrid.h"
#include "content/PauseMenuContent.h"
#include "content/UiKit.h"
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
  o.AddComponent<Image>().color = Color{0.96f, 0.96f, 0.98f, 1};
  Label(o, "Label", std::move(caption), 22).color = Color{0.1f, 0.1f, 0.15f, 1};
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
  Place(SceneButton(mainMenu, "LevelsButton", "LEVELS", kLevelSelectScene).object(), kTopRight, {200, 50}, {-24, 24});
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
    Text& tipText = tip.AddComponent<Text>();
    tipText.alignment = TextAnchor::MiddleCenter;
    tipText.color = Color{1, 1, 1, 1};
    tipText.fontSize = 20;
    Place(tip, kBottom, {600, 44}, {110, -24});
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
    Fill(canvas);
    Place(Label(canvas, "Title", "SELECT A LEVEL", 36).object(), kTop, {600, 56}, {0, 20});
    // Pages of 20 buttons, five by four, with the page turners beside them.
    constexpr int kPerPage = 20;
    Object& grid = Object::Create("Levels", &canvas);
    Fill(grid);
    // Built inactive so that the lock starts with every button in place.
    grid.SetActive(false);
    auto& lock = grid.AddComponent<LevelManagerLock>();
    auto& pages = grid.AddComponent<PagedGrid>();
    for (int first = 1; first <= LevelManagerLock::kLevels; first += kPerPage) {
      Object& page = Object::Create("Page" + std::to_string(first / kPerPage + 1), &grid);
      RectTransform& cells = Place(page, kCentre, {5 * 120 + 4 * 16, 4 * 92 + 3 * 16}, {0, 10});
      cells.flow = RectTransform::Flow::Grid;
      cells.cellSize = {120, 92};
      cells.spacing = 16;
      for (int n = first; n < first + kPerPage && n <= LevelManagerLock::kLevels; ++n) {
        // The game has no levels of its own to open: every level button leads to the lobby,
        // where matches start.
        lock.Level(n) = SceneButton(page, "Level" + std::to_string(n), std::to_string(n), "MainScene");
        lock.Level(n)->object().GetComponentInChildren<Text>(true)->fontSize = 32;
      }
      pages.pages.emplace_back(page);
    }
    Text& pageLabel = Label(grid, "PageText", "PAGE 1/4", 22);
    Place(pageLabel.object(), kBottom, {240, 40}, {0, -86});
    pages.pageLabel = pageLabel;
    Button& previous = SceneButton(grid, "PreviousPageButton", "<", "");
    previous.onClick.RemoveAllListeners();
    previous.onClick.AddListener(pages, &PagedGrid::Previous);
    Place(previous.object(), kCentre, {64, 120}, {-424, 10});
    Button& next = SceneButton(grid, "NextPageButton", ">", "");
    next.onClick.RemoveAllListeners();
    next.onClick.AddListener(pages, &PagedGrid::Next);
    Place(next.object(), kCentre, {64, 120}, {424, 10});
    grid.SetActive(true);
    Place(SceneButton(canvas, "BackButton", "BACK", "MainScene").object(), kBottomLeft, {200, 56}, {24, -24});
  });
}

}  // namespace scramble::content
