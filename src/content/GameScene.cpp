/*
 * Builds the round scene from code: AddGameScene hands over a function that creates the round
 * view, the net manager, the overview camera, the HUD and the timer. The net manager is made
 * before the HUD because BuildRoundHud writes the pre-round panel and the disconnect alert into
 * it. Within the HUD, buttons are bound directly to component methods, so each component has to
 * exist before the buttons that call it.
 */
#include "content/GameScene.h"

#include "avatar/PreGameCamera.h"
#include "content/SceneExtras.h"
#include "content/UiKit.h"
#include "match/AlertInGame.h"
#include "match/GameNetManager.h"
#include "match/InGameUI.h"
#include "match/PreGameUI.h"
#include "match/RoomHandler.h"
#include "match/TimeShow.h"
#include "platform/animation.h"
#include "platform/rendering.h"
#include "platform/room.h"
#include "platform/ui.h"

namespace scramble::content {

namespace {

// The active flag is set before the caller adds children, so the labels and buttons of a hidden
// panel are created under a parent that is already inactive.
Object& Panel(Object& parent, std::string name, bool shown) {
  Object& o = Object::Create(std::move(name), &parent);
  o.AddComponent<Image>().color = Color{0, 0, 0, 0.55f};
  o.SetActive(shown);
  return o;
}

// T is deduced from both the target and the method pointer, so both must name the same class. A
// method inherited from a base class would give two different answers and fail to compile.
template <class T>
Button& ButtonTo(Object& parent, std::string name, std::string caption, T& target,
                 void (T::*method)()) {
  Object& o = Object::Create(std::move(name), &parent);
  o.AddComponent<Image>().color = Color{1, 1, 1, 1};
  auto& button = o.AddComponent<Button>();
  button.onClick.AddListener(target, method);
  Label(o, "Text", std::move(caption), 24);
  return button;
}

void BuildRoundView() {
  Object& o = Object::Create("RoomHandler");
  // The view gets its fixed id before RoomHandler is added, so the handler never sits beside a
  // view that still lacks it.
  o.AddComponent<NetView>().SetViewID(RoomHandler::kRoundViewId);
  o.AddComponent<RoomHandler>();
}

GameNetManager& BuildNetManager() {
  Object& o = Object::Create("GameNetManager");
  auto& net = o.AddComponent<GameNetManager>();
  net.specCameraTemplate = Resources::Load("SpectatorCamera");
  // Fallback spawn points, replaced by the map's own.
  Object& points = Object::Create("DefaultSpawnPoints", &o);
  // Lays out 5 rows of 6, spaced 1.5 apart and centred on the parent. Point 0 lands at x -3.75, z
  // 3 and point 29 at x 3.75, z -3; i / 6 is an integer division that gives the row.
  for (int i = 0; i < 30; ++i) {
    Object& p = Object::Create("Spawn" + std::to_string(i), &points);
    p.SetLocalPosition(Vector3((i % 6 - 2.5f) * 1.5f, 1, (2 - i / 6) * 1.5f));
    net.spawnPoints.emplace_back(&p);
  }
  return net;
}

void BuildOverviewCamera() {
  Object& o = Object::Create("OverviewCamera");
  o.SetTag("MainCamera");
  o.SetLocalPosition({0, 25, -30});
  o.SetLocalEulerAngles({30, 0, 0});
  o.AddComponent<Camera>().depth = -1;  // the avatar's camera draws on top once it is on
  auto& fly = o.AddComponent<PreGameCamera>();
  fly.endPos = {0, 12, -14};
  fly.endRot = {35, 0, 0};
  fly.speed = 0.25f;
  fly.secondPhase = false;
}

PreGameUI& BuildPreRoundPanel(Object& hud) {
  Object& panel = Panel(hud, "PreGameUI", true);
  auto& pre = panel.AddComponent<PreGameUI>();
  pre.mapName = &Label(panel, "MapName", "", 48);
  pre.mapType = &Label(panel, "MapType", "", 28);
  pre.mapDesc = &Label(panel, "MapDesc", "", 24);
  pre.mapTime = &Label(panel, "MapTime", "", 28);
  // The picture needs a child of its own because the panel object already carries the Image that
  // Panel made as its dark backdrop.
  Object& picture = Object::Create("MapImage", &panel);
  pre.mapImg = &picture.AddComponent<Image>();
  ButtonTo(panel, "HideBtn", "OK", pre, &PreGameUI::Hide);
  return pre;
}

void BuildRoundHud(GameNetManager& net) {
  Object& hud = Object::Create("HUD");

  // The round rules write these three every frame.
  Label(hud, "qualifiedText", "0/0", 36);
  Object& qualified = Object::Create("qualified", &hud);
  Label(qualified, "eliminated", "Qualified:", 28);
  Label(hud, "timeLeftTxt", "00:00", 36);

  PreGameUI& pre = BuildPreRoundPanel(hud);
  net.pregameUIChild = &pre.object();

  // Added before the panels because the spectate and menu buttons below bind to it; its panel
  // pointers are filled in as each panel is made.
  auto& ui = hud.AddComponent<InGameUI>();
  Object& preCountdown = Panel(hud, "PreCountdownUI", true);
  Label(preCountdown, "Text", "GET READY", 40);
  ui.preCountdownUI = &preCountdown;

  Object& countdown = Panel(hud, "CountdownUI", false);
  auto& countdownAnim = countdown.AddComponent<Animator>();
  countdownAnim.AddTrigger("go");
  Label(countdown, "Text", "3 2 1 GO!", 64);
  ui.countdownUI = &countdown;

  Object& winner = Panel(hud, "WinnerUI", false);
  Label(winner, "Text", "QUALIFIED!", 64);
  ui.winnerUI = &winner;

  Object& eliminated = Panel(hud, "EliminatedUI", false);
  Label(eliminated, "Text", "ELIMINATED!", 64);
  ButtonTo(eliminated, "SpectateBtn", "SPECTATE", ui, &InGameUI::SpectateNext);
  ButtonTo(eliminated, "MenuBtn", "MAIN MENU", ui, &InGameUI::MainMenu);
  ui.eliminatedUI = &eliminated;

  // The spectator camera writes the watched name here and shows the first child of "SpecBtns".
  Label(hud, "SpectatorUIText", "", 28);
  Object& specBtns = Object::Create("SpecBtns", &hud);
  // This row must stay the first child of "SpecBtns". It alone is hidden at the end, while its
  // parent remains active.
  Object& specBtnRow = Object::Create("Buttons", &specBtns);
  ButtonTo(specBtnRow, "NextBtn", "NEXT", ui, &InGameUI::SpectateNext);
  ButtonTo(specBtnRow, "MenuBtn", "MAIN MENU", ui, &InGameUI::MainMenu);
  specBtnRow.SetActive(false);

  Object& alertRoot = Object::Create("AlertInGame", &hud);
  // The component sits on the active root and the panel it shows is a child, so hiding the panel
  // does not deactivate the component.
  auto& alert = alertRoot.AddComponent<AlertInGame>();
  Object& checkpoint = Panel(alertRoot, "CheckpointAlert", false);
  checkpoint.AddComponent<Animator>().AddTrigger("show");
  Label(checkpoint, "Text", "CHECKPOINT!", 40);
  alert.checkpointGO = &checkpoint;

  Object& disconnected = Panel(hud, "DisconnectedAlert", false);
  Label(disconnected, "Text", "Disconnected.", 40);
  net.disconnectedAlert = &disconnected;

  AddRoundExtras(hud);
}

// Created without a parent, so switching the HUD off does not affect it. The timer is on the outer
// object and the dialogue below it, which lets the dialogue be hidden while the timer's object
// stays active.
void BuildOneMinuteCountdown() {
  Object& o = Object::Create("TimeShow");
  auto& timer = o.AddComponent<TimeShow>();
  Object& dialogue = Panel(o, "Dialogue", false);
  Label(dialogue, "Text", "Still there? Take a break!", 32);
  ButtonTo(dialogue, "CloseBtn", "CLOSE", timer, &TimeShow::HideDialogue);
  ButtonTo(dialogue, "AgainBtn", "ONE MORE MINUTE", timer, &TimeShow::ResetEvents);
  timer.Dialogue = &dialogue;
}

}  // namespace

void AddGameScene(Content& content) {
  content.AddScene("Game", [] {
    BuildRoundView();
    GameNetManager& net = BuildNetManager();
    BuildOverviewCamera();
    BuildRoundHud(net);
    BuildOneMinuteCountdown();
  });
}

}  // namespace scramble::content
