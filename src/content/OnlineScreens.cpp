/*
 * Builds the friends and leaderboard panels in code, along with the row templates and service
 * objects that go with them. AddOnlineScreens hangs both panels under the canvas and their open
 * buttons under the menu, then hands the widgets to a UI component on each panel. That component
 * also receives a row template, whose builder creates the row's labels and buttons and stores them
 * in the row's item component. The service functions create separate parentless objects and take
 * their base URLs from the current Deployment.
 */
#include "content/OnlineScreens.h"

#include "content/UiKit.h"
#include "online/r_DatabaseController.h"
#include "online/r_FriendBehaviour.h"
#include "online/r_FriendItemUI.h"
#include "online/r_FriendManager.h"
#include "online/r_FriendManagerUI.h"
#include "online/r_HighscoreController.h"
#include "online/r_LeaderboardUIController.h"
#include "online/r_StatsItem.h"
#include "platform/deployment.h"
#include "platform/ui.h"

namespace scramble::content {

namespace {

Button& OnlineButton(Object& parent, std::string name, std::string label) {
  Object& object = Object::Create(std::move(name), &parent);
  object.AddComponent<Image>().color = Color{0.96f, 0.96f, 0.98f, 1};
  Label(object, "Label", std::move(label), 20).color = Color{0.1f, 0.1f, 0.15f, 1};
  return object.AddComponent<Button>();
}

/// A button that shows `panel` (or hides it).
void Toggles(Button& button, Object& panel, bool show) {
  // The listener keeps its own Ref, because the `panel` parameter is gone by the time a click
  // arrives; an empty Ref makes the click do nothing.
  Ref<Object> target(panel);
  button.onClick.AddListener([target, show] {
    if (target) target->SetActive(show);
  });
}

}  // namespace

Template FriendRowTemplate() {
  return Template("FriendRow", [](Object& row) {
    auto& item = row.AddComponent<r_FriendItemUI>();
    item.m_UsernameText = Label(row, "FriendName", "", 20);
    item.m_DeleteButton = OnlineButton(row, "DeleteFriendButton", "REMOVE");
    item.m_JoinButton = OnlineButton(row, "JoinFriendButton", "JOIN");
    // The join button starts hidden but is already stored in the item, so a row shows no JOIN
    // until something activates it.
    item.m_JoinButton->object().SetActive(false);
  });
}

Template StatsRowTemplate() {
  return Template("StatsRow", [](Object& row) {
    auto& item = row.AddComponent<r_StatsItem>();
    item.m_IndexText = Label(row, "Index", "", 20);
    item.m_UsernameText = Label(row, "Username", "", 20);
    item.m_ScoreText = Label(row, "Score", "", 20);
  });
}

// Carries the leaderboard controller alone. AddOnlineServices adds an r_HighscoreController of its
// own, so calling both creates two.
Object& AddHighscoreService() {
  Object& o = Object::Create("HighscoreService");
  o.AddComponent<r_HighscoreController>().m_WebsiteUrl = Deployment::Current().leaderboard.baseUrl;
  return o;
}

Object& AddOnlineServices() {
  const Deployment& deployment = Deployment::Current();
  Object& o = Object::Create("OnlineServices");
  o.AddComponent<r_DatabaseController>().m_DatabaseUrl = deployment.accounts.baseUrl;
  // Each call makes a new r_FriendSystem, so two service objects would not share one.
  o.AddComponent<r_FriendManager>().m_FriendSystem = std::make_shared<r_FriendSystem>();
  o.AddComponent<r_FriendBehaviour>();
  o.AddComponent<r_HighscoreController>().m_WebsiteUrl = deployment.leaderboard.baseUrl;
  return o;
}

void AddOnlineScreens(Object& canvas, Object& menu) {
  // Friends: the typed name is looked up; rows name each friend with a remove button.
  Object& friends = Object::Create("FriendsPanel", &canvas);
  Object& friendsCard = ModalCard(friends, {560, 580});
  Label(friendsCard, "FriendsTitle", "FRIENDS", 32);
  Object& friendsContent = Object::Create("FriendsContent", &friendsCard);
  Object& input = Object::Create("FriendNameInput", &friendsCard);
  auto& field = input.AddComponent<InputField>();
  field.SetCharacterLimit(32);
  Button& add = OnlineButton(friendsCard, "AddFriendButton", "ADD FRIEND");
  // Close hides the whole panel, not just the card; the button that reopens it sits under the
  // menu, outside the panel it has to activate.
  Toggles(OnlineButton(friendsCard, "FriendsCloseButton", "CLOSE"), friends, false);
  auto& friendsUI = friends.AddComponent<r_FriendManagerUI>();
  friendsUI.m_Content = friendsContent;
  friendsUI.m_ItemTemplate = FriendRowTemplate();
  friendsUI.m_AddFriendButton = add;
  friendsUI.m_FriendNameInput = field;
  friends.SetActive(false);
  Button& openFriends = OnlineButton(menu, "FriendsButton", "FRIENDS");
  Toggles(openFriends, friends, true);
  Place(openFriends.object(), kTopRight, {200, 50}, {-24, 86});

  // Leaderboard: a fixed header row, then one row per entry of the last fetch.
  Object& board = Object::Create("LeaderboardPanel", &canvas);
  Object& boardCard = ModalCard(board, {640, 600});
  Label(boardCard, "LeaderboardTitle", "LEADERBOARD", 32);
  Object& boardContent = Object::Create("LeaderboardContent", &boardCard);
  // The header sits in the same object that becomes m_Content, ahead of any rows added later. Its
  // label names match those in StatsRowTemplate, so change the columns in both places.
  Object& header = Object::Create("HeaderRow", &boardContent);
  Label(header, "Index", "#", 20);
  Label(header, "Username", "PLAYER", 20);
  Label(header, "Score", "WINS", 20);
  auto& view = board.AddComponent<r_LeaderboardUIController>();
  view.m_Content = boardContent;
  view.m_ItemTemplate = StatsRowTemplate();
  view.m_LocalWinsText = Label(boardCard, "LocalWinsText", "", 24);
  Object& tops = Object::Create("TopButtons", &boardCard);
  // No listener is attached to the four top buttons here; they are just handed to the view.
  view.m_Top10Button = OnlineButton(tops, "Top10Button", "TOP 10");
  view.m_Top100Button = OnlineButton(tops, "Top100Button", "TOP 100");
  view.m_Top500Button = OnlineButton(tops, "Top500Button", "TOP 500");
  view.m_Top1000Button = OnlineButton(tops, "Top1000Button", "TOP 1000");
  Toggles(OnlineButton(boardCard, "LeaderboardCloseButton", "CLOSE"), board, false);
  board.SetActive(false);
  Button& openBoard = OnlineButton(menu, "LeaderboardButton", "LEADERBOARD");
  Toggles(openBoard, board, true);
  // The offset is 62 beyond the friends button's 86: its height of 50 plus a gap of 12. Changing
  // either button's height means adjusting this value.
  Place(openBoard.object(), kTopRight, {200, 50}, {-24, 148});
}

}  // namespace scramble::content
