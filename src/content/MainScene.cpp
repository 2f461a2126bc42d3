#include "content/MainScene.h"

#include "content/AdvertPlacements.h"
#include "content/OnlineScreens.h"
#include "content/SceneExtras.h"
#include "content/Skins.h"
#include "content/UiKit.h"
#include "match/AlertUI.h"
#include "match/EnterNicknameUI.h"
#include "match/InRoomUI.h"
#include "match/LoadSceneManager.h"
#include "match/LobbyNetworkingManager.h"
#include "match/LookingForPlayers.h"
#include "menus/Shop.h"
#include "platform/animation.h"
#include "platform/rendering.h"
#include "platform/ui.h"

#include <string>

namespace scramble::content {

namespace {

Text& AddLabel(Object& parent, std::string name, std::string text = "") {
  Text& label = Object::Create(std::move(name), &parent).AddComponent<Text>(std::move(text));
  label.color = Color{1, 1, 1, 1};
  label.fontSize = 20;
  return label;
}

Button& AddButton(Object& parent, std::string name, std::string label, Color face = Color{0.96f, 0.96f, 0.98f, 1}) {
  Object& object = Object::Create(std::move(name), &parent);
  object.AddComponent<Image>().color = face;
  Text& caption = AddLabel(object, "Label", std::move(label));
  caption.alignment = TextAnchor::MiddleCenter;
  caption.color = Color{0.1f, 0.1f, 0.15f, 1};
  caption.fontSize = 22;
  return object.AddComponent<Button>();
}

/// The skin stand: one preview per skin id, each named after its skin and hidden until the shop
/// shows it. A preview carries its own animation controller with the "loading" flag, and the
/// skin's model when the model template exists.
Shop& AddShop() {
  Object& shopObject = Object::Create("Shop");
  Shop& shop = shopObject.AddComponent<Shop>();
  Object& stand = Object::Create("SkinStand", &shopObject);
  stand.SetLocalPosition({0, 0, 3});
  // An entry is added for each id even when no model template is found, so a position in
  // shop.skins is also the skin id. Skipping a missing model would shift the skins after it.
  for (std::size_t id = 0; id < kSkinNames.size(); ++id) {
    Object& preview = Object::Create(std::string(kSkinNames[id]), &stand);
    preview.SetLocalEulerAngles({0, 180, 0});
    Animator& animator = preview.AddComponent<Animator>();
    animator.AddBool("loading", false);
    if (const Template* model = World::Current().content().FindTemplate(SkinResourcePath(id))) {
      Instantiate(*model, &preview);
    }
    preview.SetActive(false);
    shop.skins.emplace_back(preview);
  }
  Object& confetti = Object::Create("Confetti", &shopObject);
  confetti.SetLocalPosition({0, 2, 3});
  ParticleSystem& particles = confetti.AddComponent<ParticleSystem>();
  particles.duration = 2;
  shop.confetti1 = particles;
  return shop;
}

/// The map templates in map-index order: "GameModes/GameMode0", "GameModes/GameMode1", ...
std::vector<Template> MapTemplates() {
  // Probes the indices upwards from 0 and stops at the first missing one, so the numbering must
  // have no gaps: with maps 0, 1 and 3 present, just 0 and 1 are returned. A position in the
  // result is the map's index, and an empty list results if map 0 is absent.
  std::vector<Template> maps;
  const Content& content = World::Current().content();
  for (int i = 0;; ++i) {
    const Template* map = content.FindTemplate("GameModes/GameMode" + std::to_string(i));
    if (!map) break;
    maps.push_back(*map);
  }
  return maps;
}

void BuildMainScene() {
  Shop& shop = AddShop();

  Object& manager = Object::Create("LobbyNetworkingManager");
  LobbyNetworkingManager& lobby = manager.AddComponent<LobbyNetworkingManager>();
  lobby.waitTime = 5;
  lobby.maxPlayers = 30;
  lobby.onlyUSRegion = true;
  lobby.gameModeHandlers = MapTemplates();
  manager.AddComponent<LoadSceneManager>();

  Object& canvas = Object::Create("Canvas");

  // The lobby's main controls (hidden while the banner or the in-room panel shows), around the
  // skin preview in the middle of the screen: who you are on the left, where to go on the
  // right, the skin under the preview and the way into a match in the bottom-right corner.
  // The bottom middle is kept free for the banner advert.
  Object& mainMenu = Object::Create("MainMenu", &canvas);
  Fill(mainMenu);
  Button& findMatch = AddButton(mainMenu, "FindMatchButton", "FIND MATCH", Color{1, 0.78f, 0.1f, 1});
  findMatch.onClick.AddListener(lobby, &LobbyNetworkingManager::FindMatch);
  Place(findMatch.object(), kBottomRight, {300, 84}, {-24, -24});
  findMatch.object().GetComponentInChildren<Text>(true)->fontSize = 32;
  // Friends: a private room of one's own, or a friend's by its code, above the way into a match.
  Button& withFriends = AddButton(mainMenu, "PlayWithFriendsButton", "PLAY WITH FRIENDS");
  withFriends.onClick.AddListener(lobby, &LobbyNetworkingManager::PlayWithFriends);
  Place(withFriends.object(), kBottomRight, {300, 50}, {-24, -120});
  Object& codeInput = Object::Create("RoomCodeInput", &mainMenu);
  InputField& codeField = codeInput.AddComponent<InputField>();
  codeField.SetCharacterLimit(8);
  Place(codeInput, kBottomRight, {140, 46}, {-184, -182});
  {
    Ref<LobbyNetworkingManager> target(lobby);
    Ref<InputField> field(codeField);
    Button& join = AddButton(mainMenu, "JoinWithCodeButton", "JOIN WITH CODE");
    join.onClick.AddListener([target, field] {
      if (target && field) target->JoinWithCode(field->text());
    });
    Place(join.object(), kBottomRight, {150, 46}, {-24, -182});
  }
  Button& changeNickname = AddButton(mainMenu, "ChangeNicknameButton", "NICKNAME");
  Place(changeNickname.object(), kTopLeft, {200, 50}, {24, 24});
  Button& selectRegion = AddButton(mainMenu, "SelectRegionButton", "REGION");
  selectRegion.onClick.AddListener(lobby, &LobbyNetworkingManager::SelectRegionUI);
  Place(selectRegion.object(), kTopLeft, {200, 50}, {24, 86});
  lobby.selectRegionBtn = selectRegion.object();
  lobby.regionTxt = AddLabel(mainMenu, "RegionText");
  Place(lobby.regionTxt->object(), kTopLeft, {260, 34}, {24, 144});
  Button& previous = AddButton(mainMenu, "PreviousSkinButton", "<");
  previous.onClick.AddListener(shop, &Shop::Before);
  Place(previous.object(), kCentre, {64, 64}, {-220, 0});
  Button& next = AddButton(mainMenu, "NextSkinButton", ">");
  next.onClick.AddListener(shop, &Shop::Next);
  Place(next.object(), kCentre, {64, 64}, {220, 0});
  Text& skinName = AddLabel(mainMenu, "skin name");
  skinName.alignment = TextAnchor::MiddleCenter;
  skinName.fontSize = 26;
  Place(skinName.object(), kCentre, {360, 40}, {0, 150});
  // Offers a rewarded video for the previewed skin; the advert placement binds its click.
  Button& watchAd = AddButton(mainMenu, "WatchAdButton", "WATCH AD TO UNLOCK", Color{0.3f, 0.85f, 0.45f, 1});
  Place(watchAd.object(), kCentre, {320, 54}, {0, 204});
  watchAd.object().SetActive(false);
  shop.watchAdShop = watchAd.object();

  // The store link, under the lobby's panels.
  Object& links = Object::Create("Links", &canvas);
  Fill(links);

  // The banner: its second child carries the message.
  Object& banner = Object::Create("Alert", &canvas);
  Place(banner, kTop, {640, 84}, {0, 96}).padding = 12;
  Object::Create("AlertBackground", &banner).AddComponent<Image>().color = {0, 0, 0, 0.8f};
  AddLabel(banner, "AlertText").alignment = TextAnchor::MiddleCenter;
  banner.GetChild(1)->GetComponent<Text>()->fontSize = 28;
  AlertUI& alert = banner.AddComponent<AlertUI>();
  alert.toDisable = mainMenu;

  // The in-room panel: countdown, players joined, the waiting label and the way back.
  Object& inRoom = Object::Create("InRoomPanel", &canvas);
  Fill(inRoom);
  InRoomUI& inRoomUI = inRoom.AddComponent<InRoomUI>();
  inRoomUI.playersCountTxt = AddLabel(inRoom, "PlayersCountText", "JOINED 0/30");
  inRoomUI.playersCountTxt->fontSize = 30;
  inRoomUI.playersCountTxt->alignment = TextAnchor::MiddleCenter;
  Place(inRoomUI.playersCountTxt->object(), kTop, {420, 48}, {0, 24});
  inRoomUI.timeLeftTxt = AddLabel(inRoom, "TimeLeftText", "00:05");
  inRoomUI.timeLeftTxt->fontSize = 28;
  inRoomUI.timeLeftTxt->alignment = TextAnchor::MiddleCenter;
  Place(inRoomUI.timeLeftTxt->object(), kTop, {200, 42}, {0, 78});
  // A private room: its code under the count, who is in it on the right, the host's start
  // button above the way back.
  inRoomUI.roomCodeTxt = AddLabel(inRoom, "RoomCodeText", "");
  inRoomUI.roomCodeTxt->alignment = TextAnchor::MiddleCenter;
  inRoomUI.roomCodeTxt->fontSize = 24;
  Place(inRoomUI.roomCodeTxt->object(), kTop, {420, 40}, {0, 178});
  inRoomUI.roomCodeTxt->object().SetActive(false);
  inRoomUI.playerNamesTxt = AddLabel(inRoom, "PlayerNamesText", "");
  inRoomUI.playerNamesTxt->alignment = TextAnchor::UpperRight;
  Place(inRoomUI.playerNamesTxt->object(), kRight, {300, 280}, {-24, 0});
  inRoomUI.playerNamesTxt->object().SetActive(false);
  Button& start = AddButton(inRoom, "StartButton", "START");
  start.onClick.AddListener(lobby, &LobbyNetworkingManager::StartPrivateMatch);
  Place(start.object(), kBottomRight, {220, 60}, {-24, -100});
  start.object().SetActive(false);
  inRoomUI.startButton = start.object();
  Object& waiting = Object::Create("LookingForPlayers", &inRoom);
  inRoomUI.publicWaitParts = waiting;
  Text& waitingText = waiting.AddComponent<Text>("Looking for players.");
  waitingText.color = Color{1, 1, 1, 1};
  waitingText.fontSize = 24;
  waitingText.alignment = TextAnchor::MiddleLeft;
  waiting.AddComponent<LookingForPlayers>();
  Place(waiting, kTop, {280, 40}, {0, 130});
  Button& back = AddButton(inRoom, "BackButton", "BACK");
  back.onClick.AddListener(lobby, &LobbyNetworkingManager::BackButton);
  Place(back.object(), kBottomRight, {220, 64}, {-24, -24});
  inRoom.SetActive(false);
  alert.inRoomUI = inRoom;
  AddLobbyExtras(mainMenu, inRoom);

  // The nickname panel is the first child of its component's object.
  Object& nickname = Object::Create("Nickname", &canvas);
  Fill(nickname);
  EnterNicknameUI& enterNickname = nickname.AddComponent<EnterNicknameUI>();
  Object& nicknamePanel = Object::Create("NicknamePanel", &nickname);
  Object& nicknameCard = ModalCard(nicknamePanel, {620, 250});
  Text& prompt = AddLabel(nicknameCard, "NicknamePrompt", "ENTER A NICKNAME (3 TO 12 CHARACTERS)");
  prompt.alignment = TextAnchor::MiddleCenter;
  prompt.fontSize = 24;
  Object& input = Object::Create("NicknameInput", &nicknameCard);
  enterNickname.inputF = input.AddComponent<InputField>();
  AddButton(nicknameCard, "EnterNicknameButton", "OK").onClick.AddListener(enterNickname, &EnterNicknameUI::EnterNickname);
  nicknamePanel.SetActive(false);
  changeNickname.onClick.AddListener(enterNickname, &EnterNicknameUI::ChangeNickName);

  // Region choice: one button per region code.
  Object& regions = Object::Create("SelectRegionPanel", &canvas);
  Object& regionCard = ModalCard(regions, {400, 290});
  AddLabel(regionCard, "RegionTitle", "CHOOSE A REGION").alignment = TextAnchor::MiddleCenter;
  struct RegionButton {
    const char* object;
    const char* label;
    const char* code;
  };
  for (const RegionButton& region : {RegionButton{"RegionUSButton", "AMERICA", "us"},
                                     RegionButton{"RegionEUButton", "EUROPE", "eu"},
                                     RegionButton{"RegionAsiaButton", "ASIA", "asia"}}) {
    Ref<LobbyNetworkingManager> target(lobby);
    std::string code = region.code;
    AddButton(regionCard, region.object, region.label).onClick.AddListener([target, code] {
      if (target) target->OnSelectedRegion(code);
    });
  }
  regions.SetActive(false);
  lobby.selectRegionUI = regions;

  AddLobbyAdverts(canvas, links, watchAd, back);
  AddOnlineServices();
  AddOnlineScreens(canvas, mainMenu);
}

}  // namespace

// Passes the function without calling it. The build looks up maps and skin models through
// World::Current(), so it must run in a world whose content already holds them; this is why
// MakeGameContent can add the map templates after this scene.
void AddMainScene(Content& content) { content.AddScene("MainScene", BuildMainScene); }

}  // namespace scramble::content
