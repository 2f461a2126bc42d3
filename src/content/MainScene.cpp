#include "content/MainScene.h"

#include "content/AdvertPlacements.h"
#include "content/OnlineScreens.h"
#include "content/SceneExtras.h"
#include "content/Skins.h"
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
  return Object::Create(std::move(name), &parent).AddComponent<Text>(std::move(text));
}

Button& AddButton(Object& parent, std::string name, std::string label) {
  Object& object = Object::Create(std::move(name), &parent);
  object.AddComponent<Image>();
  AddLabel(object, "Label", std::move(label)).alignment = TextAnchor::MiddleCenter;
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

  // The lobby's main controls: hidden while the banner or the in-room panel shows.
  Object& mainMenu = Object::Create("MainMenu", &canvas);
  AddButton(mainMenu, "FindMatchButton", "FIND MATCH").onClick.AddListener(lobby, &LobbyNetworkingManager::FindMatch);
  // Friends: a private room of one's own, or a friend's by its code.
  AddButton(mainMenu, "PlayWithFriendsButton", "PLAY WITH FRIENDS")
      .onClick.AddListener(lobby, &LobbyNetworkingManager::PlayWithFriends);
  Object& codeInput = Object::Create("RoomCodeInput", &mainMenu);
  InputField& codeField = codeInput.AddComponent<InputField>();
  codeField.SetCharacterLimit(8);
  {
    Ref<LobbyNetworkingManager> target(lobby);
    Ref<InputField> field(codeField);
    AddButton(mainMenu, "JoinWithCodeButton", "JOIN WITH CODE").onClick.AddListener([target, field] {
      if (target && field) target->JoinWithCode(field->text());
    });
  }
  Button& changeNickname = AddButton(mainMenu, "ChangeNicknameButton", "NICKNAME");
  Button& selectRegion = AddButton(mainMenu, "SelectRegionButton", "REGION");
  selectRegion.onClick.AddListener(lobby, &LobbyNetworkingManager::SelectRegionUI);
  lobby.selectRegionBtn = selectRegion.object();
  lobby.regionTxt = AddLabel(mainMenu, "RegionText");
  AddButton(mainMenu, "PreviousSkinButton", "<").onClick.AddListener(shop, &Shop::Before);
  AddButton(mainMenu, "NextSkinButton", ">").onClick.AddListener(shop, &Shop::Next);
  AddLabel(mainMenu, "skin name").alignment = TextAnchor::MiddleCenter;
  // Offers a rewarded video for the previewed skin; the advert placement binds its click.
  Button& watchAd = AddButton(mainMenu, "WatchAdButton", "WATCH AD TO UNLOCK");
  watchAd.object().SetActive(false);
  shop.watchAdShop = watchAd.object();

  // The banner: its second child carries the message.
  Object& banner = Object::Create("Alert", &canvas);
  Object::Create("AlertBackground", &banner).AddComponent<Image>().color = {0, 0, 0, 0.7f};
  AddLabel(banner, "AlertText").alignment = TextAnchor::MiddleCenter;
  AlertUI& alert = banner.AddComponent<AlertUI>();
  alert.toDisable = mainMenu;

  // The in-room panel: countdown, players joined, the waiting label and the way back.
  Object& inRoom = Object::Create("InRoomPanel", &canvas);
  InRoomUI& inRoomUI = inRoom.AddComponent<InRoomUI>();
  inRoomUI.playersCountTxt = AddLabel(inRoom, "PlayersCountText", "JOINED 0/30");
  inRoomUI.timeLeftTxt = AddLabel(inRoom, "TimeLeftText", "00:05");
  inRoomUI.roomCodeTxt = AddLabel(inRoom, "RoomCodeText", "");
  inRoomUI.roomCodeTxt->object().SetActive(false);
  inRoomUI.playerNamesTxt = AddLabel(inRoom, "PlayerNamesText", "");
  inRoomUI.playerNamesTxt->object().SetActive(false);
  Button& start = AddButton(inRoom, "StartButton", "START");
  start.onClick.AddListener(lobby, &LobbyNetworkingManager::StartPrivateMatch);
  start.object().SetActive(false);
  inRoomUI.startButton = start.object();
  Object& waiting = Object::Create("LookingForPlayers", &inRoom);
  inRoomUI.publicWaitParts = waiting;
  waiting.AddComponent<Text>("Looking for players.");
  waiting.AddComponent<LookingForPlayers>();
  Button& back = AddButton(inRoom, "BackButton", "BACK");
  back.onClick.AddListener(lobby, &LobbyNetworkingManager::BackButton);
  inRoom.SetActive(false);
  alert.inRoomUI = inRoom;
  AddLobbyExtras(mainMenu, inRoom);

  // The nickname panel is the first child of its component's object.
  Object& nickname = Object::Create("Nickname", &canvas);
  EnterNicknameUI& enterNickname = nickname.AddComponent<EnterNicknameUI>();
  Object& nicknamePanel = Object::Create("NicknamePanel", &nickname);
  AddLabel(nicknamePanel, "NicknamePrompt", "ENTER A NICKNAME (3 TO 12 CHARACTERS)");
  Object& input = Object::Create("NicknameInput", &nicknamePanel);
  enterNickname.inputF = input.AddComponent<InputField>();
  AddButton(nicknamePanel, "EnterNicknameButton", "OK").onClick.AddListener(enterNickname, &EnterNicknameUI::EnterNickname);
  nicknamePanel.SetActive(false);
  changeNickname.onClick.AddListener(enterNickname, &EnterNicknameUI::ChangeNickName);

  // Region choice: one button per region code.
  Object& regions = Object::Create("SelectRegionPanel", &canvas);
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
    AddButton(regions, region.object, region.label).onClick.AddListener([target, code] {
      if (target) target->OnSelectedRegion(code);
    });
  }
  regions.SetActive(false);
  lobby.selectRegionUI = regions;

  AddLobbyAdverts(canvas, watchAd, back);
  AddOnlineServices();
  AddOnlineScreens(canvas, mainMenu);
}

}  // namespace

void AddMainScene(Content& content) { content.AddScene("MainScene", BuildMainScene); }

}  // namespace scramble::content
