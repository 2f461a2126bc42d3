// The account client and the friend system against the real backend over loopback HTTP:
// what is sent and in which order, what the answers change, and what survives a restart.

#include "OnlineFixture.h"
#include "online/r_FriendItemUI.h"
#include "online/r_FriendManagerUI.h"
#include "platform/ui.h"

#include <gmock/gmock.h>

#include <condition_variable>
#include <mutex>

namespace scramble::online::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The 36-character identifiers the test accounts are registered and updated with. A friend list
// holds a different, 32-character id, which `FriendIdOf` cuts from the get-details answer after
// its last hyphen, so the two kinds must not be swapped.
constexpr const char* kBoGuid = "9b2e8f61-0c4d-4e5a-8b7f-1a2b3c4d5e6f";
constexpr const char* kCyGuid = "1b2e8f61-0c4d-4e5a-8b7f-1a2b3c4d5e60";
constexpr const char* kDotGuid = "2b2e8f61-0c4d-4e5a-8b7f-1a2b3c4d5e61";

TEST_F(OnlineTest, AFreshInstallSendsAddUserThenOnlineThenTheNameInOneFrame) {
  PlayerPrefs::SetString("Nickname", "Ada");
  database->SetUsername("Ada");
  const std::string guid = PlayerPrefs::GetString("r_PlayerGUIDKey");
  ASSERT_EQ(guid.size(), 36u);
  // The transport notes a request when it is handed over, so all three can be counted before any
  // answer has come back.
  ASSERT_EQ(http->sent.size(), 3u);
  EXPECT_THAT(http->Actions(), ElementsAre("add-user", "update-status", "set-username"));
  // No frame is stepped in between, so an equal frame number shows that none of the three waits
  // for an earlier answer.
  for (auto& s : http->sent) EXPECT_EQ(s.frame, http->sent[0].frame);
  EXPECT_EQ(http->sent[0].url, BaseUrl() + "GetUser.php");
  // The fields are compared as an ordered list, so moving a form field fails the test just as a
  // wrong value does.
  EXPECT_EQ(http->sent[0].fields, (std::vector<std::pair<std::string, std::string>>{
                                      {"username", "Ada"}, {"guid", guid}, {"action", "add-user"}}));
  EXPECT_EQ(http->sent[1].fields, (std::vector<std::pair<std::string, std::string>>{
                                      {"guid", guid}, {"status", "1"}, {"action", "update-status"}}));
  EXPECT_EQ(http->sent[2].fields, (std::vector<std::pair<std::string, std::string>>{
                                      {"username", "Ada"}, {"guid", guid}, {"action", "set-username"}}));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(world.log().Contains(LogLevel::Info, "[-->1] success"));
  EXPECT_TRUE(world.log().Contains(LogLevel::Info, "[--->2] "));
  // The backend knows the account by that name.
  EXPECT_EQ(FriendIdOf("Ada").size(), 32u);
}

// Each press of the nickname button started the account again and added another polling
// schedule: three presses made five times the requests.
TEST_F(OnlineTest, ThreeInitialisationsMakeOneAccountAndLeaveOnePollingSchedule) {
  // Goes straight to the backend core and not through the world's transport, so it leaves nothing
  // in `http->sent`.
  RegisterOther("Bo", kBoGuid);
  manager->InitializeFriendManager();
  manager->InitializeFriendManager();
  manager->InitializeFriendManager();
  // The first call finds no identifier and registers one; the second and third only report the
  // player online. That makes 1 add-user and 3 update-status.
  EXPECT_THAT(http->Actions(), ElementsAre("add-user", "update-status", "update-status", "update-status"));
  EXPECT_EQ(http->sent[0].field("username"), "") << "no nickname stored yet";
  ASSERT_TRUE(Settle());
  manager->GetFriendSystem().AddFriend("Bo", FriendIdOf("Bo"));
  http->sent.clear();
  // One friend means one get-status per polling pass, so three live schedules would show up as
  // three requests. The extra frame carries the clock past the 5 second mark.
  RunGameTime(5.0 + frame);
  EXPECT_THAT(http->Actions(), ElementsAre("get-status"));
  RunGameTime(5.0);
  // The record was not cleared after the first pass: 1 request from then plus 1 from this pass.
  EXPECT_EQ(http->sent.size(), 2u);
  // An identifier already stored: nothing more is registered.
  http->sent.clear();
  r_FriendBehaviour::SetGUID();
  EXPECT_TRUE(http->sent.empty());
}

TEST_F(OnlineTest, ALookupAddsTheFriendAndALookupOfAListedFriendChangesNothing) {
  RegisterOther("Bo", kBoGuid);
  database->GetDetails("Bo");
  ASSERT_TRUE(Settle());
  ASSERT_EQ(Friends().size(), 1u);
  EXPECT_EQ(Friends()[0].m_Username, "Bo");
  // The entry stores the id from the answer, not the `kBoGuid` the account was registered with.
  EXPECT_EQ(Friends()[0].m_UserGUID, FriendIdOf("Bo"));
  EXPECT_FALSE(Friends()[0].m_Status);
  EXPECT_TRUE(world.log().Contains(LogLevel::Info, "success-Bo-"));
  // Bo renames himself; a second lookup finds the same account: the entry keeps its name.
  server->WithCore([&](backend::BackendCore& core) {
    // The rename is addressed by guid, so the account keeps its public id. The next lookup brings
    // a new name with an id already listed, which shows that duplicates are told apart by id and
    // not by name.
    return core.Handle({backend::BackendCore::kAccountsPath,
                        std::string("username=Bob&guid=") + kBoGuid + "&action=set-username", "192.0.2.50", 2});
  });
  database->GetDetails("Bob");
  ASSERT_TRUE(Settle());
  ASSERT_EQ(Friends().size(), 1u);
  EXPECT_EQ(Friends()[0].m_Username, "Bo");
  // Nobody of that name: the list stays, the answer goes to the error log.
  database->GetDetails("Nobody");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Friends().size(), 1u);
  EXPECT_TRUE(world.log().Contains(LogLevel::Error, "error: no player has that name"));
}

TEST_F(OnlineTest, ThreeFriendsArePolledInListOrderAndTheirPresenceIsRecorded) {
  for (auto [name, guid] : {std::pair{"Bo", kBoGuid}, std::pair{"Cy", kCyGuid}, std::pair{"Dot", kDotGuid}}) {
    RegisterOther(name, guid);
    manager->GetFriendSystem().AddFriend(name, FriendIdOf(name));
  }
  // Cy is online (on the backend's clock, the wall clock).
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  server->WithCore([&](backend::BackendCore& core) {
    // Stamped with the wall clock because the polls below reach the server over HTTP and are
    // judged by that same clock; the small fixed times used for other calls lie decades behind it.
    return core.Handle({backend::BackendCore::kAccountsPath, std::string("guid=") + kCyGuid + "&status=1&action=update-status",
                        "192.0.2.50", now});
  });
  http->sent.clear();
  // One pass sends a request for each friend at once, without waiting for answers, so request 0, 1
  // and 2 can be matched to the list entries by index.
  manager->UpdateFriends();
  ASSERT_EQ(http->sent.size(), 3u);
  EXPECT_EQ(http->sent[0].field("guid"), Friends()[0].m_UserGUID);
  EXPECT_EQ(http->sent[1].field("guid"), Friends()[1].m_UserGUID);
  EXPECT_EQ(http->sent[2].field("guid"), Friends()[2].m_UserGUID);
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(Friends()[0].m_Status);
  EXPECT_FALSE(Friends()[2].m_Status);
  // Only the middle entry may change. A presence written to the first or last entry, whatever
  // order the answers came in, would fail here.
  EXPECT_TRUE(Friends()[1].m_Status);
  // With an empty list a pass sends nothing.
  Friends().clear();
  http->sent.clear();
  manager->UpdateFriends();
  EXPECT_TRUE(http->sent.empty());
}

TEST_F(OnlineTest, AnswersAreHandledInCompletionOrder) {
  RegisterOther("Bo", kBoGuid);
  RegisterOther("Cy", kCyGuid);
  // Bo's lookup is held at the server until Cy's answer has been handled.
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  // Runs on the server's side while the test thread goes on stepping frames, hence the mutex and
  // condition variable around `release`.
  hold = [&](const backend::BackendRequest& r) {
    // The trailing & ends the form value, so only the exact name Bo is held and Cy's request
    // passes straight through.
    if (r.body.find("username=Bo&") == std::string::npos) return;
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
  };
  database->GetDetails("Bo");
  database->GetDetails("Cy");
  ASSERT_TRUE(RunUntil([&] { return Friends().size() == 1; }));
  EXPECT_EQ(Friends()[0].m_Username, "Cy");
  {
    // The flag is set under the mutex so that the wake-up cannot fall between the waiter's check
    // of `release` and its going to sleep.
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  ASSERT_TRUE(RunUntil([&] { return Friends().size() == 2; }));
  EXPECT_EQ(Friends()[1].m_Username, "Bo");
  // The hook refers to locals of this test, while the server lives until the fixture is torn down,
  // so it is removed before they go out of scope.
  hold = nullptr;
}

TEST_F(OnlineTest, ADestroyedControllerDropsItsAnswer) {
  RegisterOther("Bo", kBoGuid);
  std::atomic<int> arrived{0};
  hold = [&](const backend::BackendRequest&) { ++arrived; };
  database->GetDetails("Bo");
  // The lookup has already been handed to the transport. The frame after this call completes the
  // destruction, and from then on `instance` reads empty.
  Destroy(database);
  world.Step(frame);
  EXPECT_FALSE(r_DatabaseController::instance.get());
  Settle();
  RunGameTime(0.5);
  // An answer that was still handled would leave a friend in the list and its text in the log;
  // both are checked after the traffic has settled.
  EXPECT_TRUE(Friends().empty());
  EXPECT_FALSE(world.log().Contains("success-Bo-"));
  // Without a controller no request can be made at all.
  r_FriendBehaviour::SetStatus("x", true);
  EXPECT_EQ(HttpService::Of(world).inFlight(), 0u);
  hold = nullptr;
}

TEST_F(OnlineTest, TheNewestControllerWins) {
  const Ref<Object> older(services);  // reads empty once the older object is gone
  Object& other = Object::Create("Other");
  auto& newer = other.AddComponent<r_DatabaseController>();
  world.Step(frame);
  EXPECT_EQ(r_DatabaseController::instance.get().get(), &newer);
  // Here only the older component goes and its object stays, so `services` can still be used. The
  // highscore controller below behaves differently.
  EXPECT_FALSE(services->GetComponent<r_DatabaseController>());
  auto& newerBoard = other.AddComponent<r_HighscoreController>();
  world.Step(frame);
  EXPECT_EQ(r_HighscoreController::instance.get().get(), &newerBoard);
  // The order matters: an empty reference is tested before it is dereferenced. The friend manager
  // sat on the same object, so its missing instance also counts as proof.
  EXPECT_TRUE(!older || older->isDestroying() || !r_FriendManager::instance.get()) << "a newer highscore controller takes the older one's whole object";
}

TEST_F(OnlineTest, ANameChangeMovesThePlayerToANewAccount) {
  PlayerPrefs::SetString("Nickname", "Ada");
  database->SetUsername("Ada");
  ASSERT_TRUE(Settle());
  const std::string first = PlayerPrefs::GetString("r_PlayerGUIDKey");
  PlayerPrefs::SetString("Nickname", "Countess");
  http->sent.clear();
  // Takes no name, so the new nickname has to be in the preferences before this call.
  r_FriendBehaviour::SetChangeName();
  const std::string second = PlayerPrefs::GetString("r_PlayerGUIDKey");
  EXPECT_NE(first, second);
  EXPECT_THAT(http->Actions(), ElementsAre("add-user", "update-status", "set-username"));
  EXPECT_EQ(http->sent[0].field("username"), "Countess");
  // The name is set on the new account; the identifier from before the change is no longer used.
  EXPECT_EQ(http->sent[2].field("guid"), second);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(FriendIdOf("Countess").size(), 32u);
}

TEST_F(OnlineTest, TheFriendsListIsKeptInThePreferenceStore) {
  RegisterOther("Bo", kBoGuid);
  RegisterOther("Cy", kCyGuid);
  database->GetDetails("Bo");
  // Answers are handled in completion order, so settling between the two lookups is what makes Bo
  // entry 0, the one deleted below.
  ASSERT_TRUE(Settle());
  database->GetDetails("Cy");
  ASSERT_TRUE(Settle());
  ASSERT_EQ(Friends().size(), 2u);
  r_FriendBehaviour::Delete(Friends()[0].m_UserGUID);
  // The next launch: a new manager reads the list back.
  Object& next = Object::Create("NextLaunch");
  // Nothing is saved explicitly after the deletion, so finding Cy alone shows that `Delete` itself
  // updated the stored list.
  auto& again = next.AddComponent<r_FriendManager>();
  world.Step(frame);
  ASSERT_EQ(again.GetFriendSystem().m_Friends.size(), 1u);
  EXPECT_EQ(again.GetFriendSystem().m_Friends[0].m_Username, "Cy");
  EXPECT_EQ(again.GetFriendSystem().m_Friends[0].m_UserGUID, FriendIdOf("Cy"));
}

TEST(FriendListStore, NamesWithSeparatorsAndControlCharactersComeBackAsTheyWere) {
  // Covers the characters the stored form uses itself, the field separator, the escape sign and
  // the line break, as well as an empty name.
  std::vector<r_UserAccount> list{{"a;b%c", "id1"}, {"line\nbreak", "id2"}, {"", "id3"}};
  auto back = r_FriendSystem::Decode(r_FriendSystem::Encode(list));
  ASSERT_EQ(back.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].m_Username, list[i].m_Username);
    EXPECT_EQ(back[i].m_UserGUID, list[i].m_UserGUID);
  }
  // Four lines leave one entry: the first has no separator, the second a broken escape, and the
  // last repeats the id of the third.
  EXPECT_TRUE(r_FriendSystem::Decode("garbage\n%zz;x\nid;ok\nid;dup\n").size() == 1);
}

// Builds the friends panel by hand on top of the online services, with the same controls a player
// would use, so the tests can click buttons and read the rows.
class FriendsScreen : public OnlineTest {
 protected:
  FriendsScreen() {
    Object& screen = Object::Create("FriendsPanel");
    content = &Object::Create("Content", &screen);
    ui = &screen.AddComponent<r_FriendManagerUI>();
    ui->m_Content = *content;
    // The builder runs for each row made from the template, so every row gets its own label and
    // buttons.
    ui->m_ItemTemplate = Template("Row", [](Object& row) {
      auto& item = row.AddComponent<r_FriendItemUI>();
      item.m_UsernameText = Object::Create("Name", &row).AddComponent<Text>();
      item.m_DeleteButton = Object::Create("Delete", &row).AddComponent<Button>();
      item.m_JoinButton = Object::Create("Join", &row).AddComponent<Button>();
    });
    Object& input = Object::Create("Input", &screen);
    ui->m_FriendNameInput = input.AddComponent<InputField>();
    ui->m_AddFriendButton = Object::Create("Add", &screen).AddComponent<Button>();
    ui->m_AddFriendButton->onClick.AddListener(*ui, &r_FriendManagerUI::AddFriend);
    // Stepped only after all fields are assigned, so the screen's first frame already finds its
    // content, template and input.
    world.Step(frame);
  }
  Object* content = nullptr;
  r_FriendManagerUI* ui = nullptr;
};

TEST_F(FriendsScreen, AFoundFriendShowsAtTheNextRebuildAndDeletingARowRemovesItAtOnce) {
  RegisterOther("Bo", kBoGuid);
  ui->m_FriendNameInput->SetText("");
  http->sent.clear();
  ui->m_AddFriendButton->Click();
  EXPECT_TRUE(http->sent.empty()) << "an empty field sends nothing";
  ui->m_FriendNameInput->SetText("Bo");
  ui->m_AddFriendButton->Click();
  // The field is emptied by the press itself, before the answer arrives.
  EXPECT_EQ(ui->m_FriendNameInput->text(), "");
  ASSERT_TRUE(Settle());
  ASSERT_EQ(Friends().size(), 1u);
  EXPECT_EQ(content->childCount(), 0u) << "rows are rebuilt by the 5-second schedule";
  RunGameTime(5.0);
  ASSERT_EQ(content->childCount(), 1u);
  auto* row = content->GetChild(0)->GetComponent<r_FriendItemUI>();
  EXPECT_EQ(row->m_UsernameText->text, "Bo");

  row->m_DeleteButton->Click();
  EXPECT_TRUE(Friends().empty());
  // No frame is stepped after the click, so the row must vanish within the call; `row` is not used
  // from here on.
  EXPECT_EQ(content->childCount(), 0u);
  // A later lookup of the same name adds it again.
  ui->m_FriendNameInput->SetText("Bo");
  ui->m_AddFriendButton->Click();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Friends().size(), 1u);
}

TEST_F(FriendsScreen, JoinShowsOnlyForAFriendWhoAddedThePlayerBackAndIsInAnOpenPrivateRoom) {
  PlayerPrefs::SetString("Nickname", "Ada");
  database->SetUsername("Ada");
  ASSERT_TRUE(Settle());
  RegisterOther("Bo", kBoGuid);
  RegisterOther("Cy", kCyGuid);
  const std::string ada = FriendIdOf("Ada");
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Acts as the friends' own devices, directly on the core and stamped with the current time.
  auto account = [&](const std::string& form) {
    return server->WithCore([&](backend::BackendCore& core) {
      return core.Handle({backend::BackendCore::kAccountsPath, form, "192.0.2.50", now});
    });
  };
  // Both are online in private rooms; Bo has Ada on its list (it polls her), Cy only knows her name.
  account(std::string("guid=") + kBoGuid + "&status=1&room=K7QMX2&action=update-status");
  // Cy gets a room just as Bo does, so the missing JOIN can only come from Cy not having added
  // Ada.
  account(std::string("guid=") + kCyGuid + "&status=1&room=Q4RT8W&action=update-status");
  // Bo asks for Ada's status: `guid` is her public id and `me` his own identifier. This poll is
  // what tells the backend that he lists her.
  account("guid=" + ada + "&me=" + kBoGuid + "&action=get-status");
  manager->GetFriendSystem().AddFriend("Bo", FriendIdOf("Bo"));
  manager->GetFriendSystem().AddFriend("Cy", FriendIdOf("Cy"));

  // The poll fetches presence and room codes, but the rows change only at the next rebuild, hence
  // the 5 seconds of game time after it.
  manager->UpdateFriends();
  ASSERT_TRUE(Settle());
  RunGameTime(5.0);
  ASSERT_EQ(content->childCount(), 2u);
  auto* bo = content->GetChild(0)->GetComponent<r_FriendItemUI>();
  auto* cy = content->GetChild(1)->GetComponent<r_FriendItemUI>();
  EXPECT_TRUE(bo->m_JoinButton->object().activeSelf()) << "a mutual friend in a private room";
  EXPECT_EQ(bo->m_RoomCode, "K7QMX2");
  EXPECT_FALSE(cy->m_JoinButton->object().activeSelf()) << "a friend who never added the player back";
  EXPECT_EQ(cy->m_RoomCode, "");

  // Bo's match starts: his next "online" carries no room, and JOIN goes at the next rebuild.
  account(std::string("guid=") + kBoGuid + "&status=1&action=update-status");
  manager->UpdateFriends();
  ASSERT_TRUE(Settle());
  RunGameTime(5.0);
  // The row is looked up afresh because the rebuild replaces the rows; `bo` from above belongs to
  // the earlier set.
  EXPECT_FALSE(content->GetChild(0)->GetComponent<r_FriendItemUI>()->m_JoinButton->object().activeSelf());
}

TEST_F(FriendsScreen, AFriendsNameWithMarkupShowsLiterally) {
  RegisterOther("<size=90>Cy", kCyGuid);
  ui->m_FriendNameInput->SetText("<size=90>Cy");
  ui->m_AddFriendButton->Click();
  ASSERT_TRUE(Settle());
  RunGameTime(5.0);
  ASSERT_EQ(content->childCount(), 1u);
  const Text& name = *content->GetChild(0)->GetComponent<r_FriendItemUI>()->m_UsernameText;
  // Checks the text as displayed, not the raw `text`: a size tag taken as markup would be missing
  // from it.
  EXPECT_EQ(name.displayedText(), "<size=90>Cy");
}

}  // namespace
}  // namespace scramble::online::testing
