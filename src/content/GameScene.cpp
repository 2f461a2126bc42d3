#include "content/GameScene.h"

#include "avatar/PreGameCamera.h"
#include "content/CountdownText.h"
#include "content/SceneExtras.h"
#include "content/StepAside.h"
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

Object& Panel(Object& parent, std::string name, bool shown, Vector2 point, Vector2 size, Vector2 offset = {0, 0}) {
  Object& o = Object::Create(std::move(name), &parent);
  o.AddComponent<Image>().color = Color{0.03f, 0.04f, 0.1f, 0.8f};
  RectTransform& layout = Place(o, point, size, offset);
  layout.padding = 12;
  o.SetActive(shown);
  return o;
}

template <class T>
Button& ButtonTo(Object& parent, std::string name, std::string caption, T& target,
                 void (T::*method)()) {
  Object& o = Object::Create(std::move(name), &parent);
  o.AddComponent<Image>().color = Color{0.96f, 0.96f, 0.98f, 1};
  auto& button = o.AddComponent<Button>();
  button.onClick.AddListener(target, method);
  Label(o, "Text", std::move(caption), 22).color = Color{0.1f, 0.1f, 0.15f, 1};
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
  // The map's card while it loads, right of the middle, clear of the chat (no avatar stands
  // there yet).
  Object& panel = Panel(hud, "PreGameUI", true, kCentre, {620, 400}, {110, 0});
  LayoutOf(panel).padding = 20;
  auto& pre = panel.AddComponent<PreGameUI>();
  pre.mapName = &Label(panel, "MapName", "", 40);
  pre.mapType = &Label(panel, "MapType", "", 24);
  pre.mapType->color = Color{1, 0.85f, 0.3f, 1};
  pre.mapDesc = &Label(panel, "MapDesc", "", 20);
  pre.mapTime = &Label(panel, "MapTime", "", 22);
  Object& picture = Object::Create("MapImage", &panel);
  pre.mapImg = &picture.AddComponent<Image>();
  ButtonTo(panel, "HideBtn", "OK", pre, &PreGameUI::Hide);
  return pre;
}

void BuildRoundHud(GameNetManager& net) {
  Object& hud = Object::Create("HUD");
  Fill(hud);

  // Along the top: the qualified count on the left, the time in the middle, pause and chat in
  // the top-right corner (AddRoundExtras). The round rules write these three every frame.
  Text& count = Label(hud, "qualifiedText", "0/0", 32);
  count.alignment = TextAnchor::MiddleLeft;
  Place(count.object(), kTopLeft, {110, 48}, {196, 16});
  Object& qualified = Object::Create("qualified", &hud);
  Place(qualified, kTopLeft, {170, 48}, {24, 16});
  Label(qualified, "eliminated", "Qualified:", 24).alignment = TextAnchor::MiddleRight;
  Place(Label(hud, "timeLeftTxt", "00:00", 32).object(), kTop, {140, 48}, {0, 16});

  PreGameUI& pre = BuildPreRoundPanel(hud);
  net.pregameUIChild = &pre.object();

  // The round's messages stand in the upper part of the screen, over the sky, clear of the
  // player's avatar in the middle.
  auto& ui = hud.AddComponent<InGameUI>();
  Object& preCountdown = Panel(hud, "PreCountdownUI", true, kTop, {420, 70}, {0, 84});
  Label(preCountdown, "Text", "GET READY", 36);
  ui.preCountdownUI = &preCountdown;

  Object& countdown = Panel(hud, "CountdownUI", false, kTop, {460, 110}, {0, 84});
  auto& countdownAnim = countdown.AddComponent<Animator>();
  countdownAnim.AddTrigger("go");
  Text& counting = Label(countdown, "Text", "3", 72);
  counting.color = Color{1, 0.85f, 0.2f, 1};
  counting.object().AddComponent<CountdownText>();
  ui.countdownUI = &countdown;

  Object& winner = Panel(hud, "WinnerUI", false, kTop, {520, 110}, {0, 84});
  Label(winner, "Text", "QUALIFIED!", 60).color = Color{0.45f, 1, 0.5f, 1};
  ui.winnerUI = &winner;

  // Out of the round: the title up top, the way on at the bottom.
  Object& eliminated = Object::Create("EliminatedUI", &hud);
  Fill(eliminated);
  eliminated.SetActive(false);
  Object& eliminatedTitle = Panel(eliminated, "Title", true, kTop, {520, 110}, {0, 84});
  Label(eliminatedTitle, "Text", "ELIMINATED!", 60).color = Color{1, 0.45f, 0.4f, 1};
  Object& eliminatedButtons = Object::Create("Buttons", &eliminated);
  LayoutOf(eliminatedButtons).At(kBottom, {460, 60}, {0, -24}).flow = RectTransform::Flow::Row;
  ButtonTo(eliminatedButtons, "SpectateBtn", "SPECTATE", ui, &InGameUI::SpectateNext);
  ButtonTo(eliminatedButtons, "MenuBtn", "MAIN MENU", ui, &InGameUI::MainMenu);
  ui.eliminatedUI = &eliminated;

  // The spectator camera writes the watched name here and shows the first child of "SpecBtns":
  // the same place as the eliminated screen's buttons, which step aside while it shows.
  Text& watched = Label(hud, "SpectatorUIText", "", 26);
  Place(watched.object(), kBottom, {600, 44}, {0, -96});
  Object& specBtns = Object::Create("SpecBtns", &hud);
  Fill(specBtns);
  Object& specBtnRow = Object::Create("Buttons", &specBtns);
  LayoutOf(specBtnRow).At(kBottom, {460, 60}, {0, -24}).flow = RectTransform::Flow::Row;
  ButtonTo(specBtnRow, "NextBtn", "NEXT", ui, &InGameUI::SpectateNext);
  ButtonTo(specBtnRow, "MenuBtn", "MAIN MENU", ui, &InGameUI::MainMenu);
  specBtnRow.SetActive(false);
  eliminated.AddComponent<StepAside>().shownInstead = specBtnRow;
  eliminated.GetComponent<StepAside>()->steps = eliminatedButtons;

  Object& alertRoot = Object::Create("AlertInGame", &hud);
  Fill(alertRoot);
  auto& alert = alertRoot.AddComponent<AlertInGame>();
  Object& checkpoint = Panel(alertRoot, "CheckpointAlert", false, kTop, {400, 70}, {0, 200});
  checkpoint.AddComponent<Animator>().AddTrigger("show");
  Label(checkpoint, "Text", "CHECKPOINT!", 36).color = Color{0.5f, 0.9f, 1, 1};
  alert.checkpointGO = &checkpoint;

  Object& disconnected = Panel(hud, "DisconnectedAlert", false, kCentre, {520, 120});
  Label(disconnected, "Text", "Disconnected.", 36);
  net.disconnectedAlert = &disconnected;

  AddRoundExtras(hud);
}

void BuildOneMinuteCountdown() {
  Object& o = Object::Create("TimeShow");
  Fill(o);
  auto& timer = o.AddComponent<TimeShow>();
  // The break dialogue: a card at the right edge, whole and inside the window at any size,
  // beside the play rather than over the player's avatar.
  Object& dialogue = Object::Create("Dialogue", &o);
  dialogue.AddComponent<Image>().color = Color{0.1f, 0.11f, 0.2f, 1};
  RectTransform& card = Place(dialogue, kRight, {360, 240}, {-24, 0});
  card.padding = 18;
  card.spacing = 12;
  Label(dialogue, "Text", "Still there? Take a break!", 26);
  ButtonTo(dialogue, "CloseBtn", "CLOSE", timer, &TimeShow::HideDialogue);
  ButtonTo(dialogue, "AgainBtn", "ONE MORE MINUTE", timer, &TimeShow::ResetEvents);
  dialogue.SetActive(false);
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
