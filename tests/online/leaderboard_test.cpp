// The leaderboard client and view against the real backend over loopback HTTP, and the
// answer rules (success test, splitting, malformed entries) on answers no real backend gives.

#include "OnlineFixture.h"
#include "online/WinReport.h"
#include "online/r_LeaderboardUIController.h"
#include "online/r_StatsItem.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "runtime/http/InProcessHttp.h"

#include <gmock/gmock.h>

namespace scramble::online::testing {
namespace {

using ::testing::ElementsAre;

// The tests put wins straight into the server's core, build the leaderboard screen by hand and
// read back the rows it drew. MakeView sets content, so it has to run before Rows.
class Leaderboard : public OnlineTest {
 protected:
  // Sends the wins through the server's own request handler, bypassing the client, so nothing is
  // added to http->sent. clock_ runs on between calls: Win("Ada", 2) followed by Win("Bo") uses
  // the times 1000, 2000 and 3000, which keeps the order of arrival definite.
  void Win(const std::string& name, int times = 1) {
    for (int i = 0; i < times; ++i) {
      server->WithCore([&](backend::BackendCore& core) {
        return core.Handle({backend::BackendCore::kLeaderboardPath, "action=set&username=" + name,
                            "192.0.2." + std::to_string(i), static_cast<double>(1000 * ++clock_)});
      });
    }
  }
  /// A leaderboard screen: header row, rows template, win label and the four buttons.
  r_LeaderboardUIController& MakeView() {
    Object& screen = Object::Create("LeaderboardPanel");
    content = &Object::Create("Content", &screen);
    // The header has to be the first child: the view leaves it in place when it clears the list,
    // and Rows starts counting after it.
    Object::Create("Header", content);
    auto& view = screen.AddComponent<r_LeaderboardUIController>();
    view.m_Content = *content;
    view.m_ItemTemplate = Template("Row", [](Object& row) {
      auto& item = row.AddComponent<r_StatsItem>();
      item.m_IndexText = Object::Create("Index", &row).AddComponent<Text>();
      item.m_UsernameText = Object::Create("Name", &row).AddComponent<Text>();
      item.m_ScoreText = Object::Create("Score", &row).AddComponent<Text>();
    });
    view.m_LocalWinsText = Object::Create("LocalWins", &screen).AddComponent<Text>();
    view.m_Top10Button = Object::Create("Top10", &screen).AddComponent<Button>();
    view.m_Top100Button = Object::Create("Top100", &screen).AddComponent<Button>();
    view.m_Top500Button = Object::Create("Top500", &screen).AddComponent<Button>();
    view.m_Top1000Button = Object::Create("Top1000", &screen).AddComponent<Button>();
    return view;
  }
  /// "#1 Ada 2" for each row after the header.
  std::vector<std::string> Rows() const {
    std::vector<std::string> out;
    // Starting at 1 skips the header, and with no rows the loop doesn't run at all. Each later
    // child must carry an r_StatsItem, because the pointer is used unchecked.
    for (std::size_t i = 1; i < content->childCount(); ++i) {
      auto* item = content->GetChild(i)->GetComponent<r_StatsItem>();
      out.push_back(item->m_IndexText->text + " " + item->m_UsernameText->text + " " + item->m_ScoreText->text);
    }
    return out;
  }
  Object* content = nullptr;
  int clock_ = 0;
};

TEST_F(Leaderboard, TheViewShowsTheTopTenAndTheLocalWinsWhenItStarts) {
  Win("Ada", 2);
  Win("Bo");
  auto& view = MakeView();
  // One frame is enough for the view to start and send its request. The answer is only waited for
  // in Settle, so the checks in between see the request alone.
  world.Step(frame);
  // The local count comes from the player's own preferences, not from the server, so the wins
  // planted above leave it at 0.
  EXPECT_EQ(view.m_LocalWinsText->text, "Local Wins 0");
  ASSERT_EQ(http->sent.size(), 1u);
  EXPECT_EQ(http->sent[0].url, BaseUrl() + "leaderboard/core.php");
  EXPECT_EQ(http->sent[0].fields, (std::vector<std::pair<std::string, std::string>>{{"action", "get"}, {"amount", "10"}}));
  ASSERT_TRUE(Settle());
  EXPECT_THAT(Rows(), ElementsAre("#1 Ada 2", "#2 Bo 1"));
}

TEST_F(Leaderboard, TwoPagePressesBeforeTheFirstAnswerClearOnceMoreAndNumberBothAnswersOnward) {
  Win("Ada", 2);
  Win("Bo");
  auto& view = MakeView();
  world.Step(frame);
  ASSERT_TRUE(Settle());
  ASSERT_EQ(Rows().size(), 2u);
  view.m_Top100Button->Click();
  EXPECT_TRUE(Rows().empty()) << "the press clears at once, the header stays";
  EXPECT_EQ(content->childCount(), 1u);
  // The second press comes while the first request is still unanswered, so both clears happen
  // before either answer adds a row.
  view.m_Top1000Button->Click();
  EXPECT_EQ(content->childCount(), 1u);
  ASSERT_TRUE(Settle());
  // Nothing clears the list between the two answers, so the second is appended and its numbering
  // continues from the rows already there: two rows from each answer give #1 to #4.
  EXPECT_THAT(Rows(), ElementsAre("#1 Ada 2", "#2 Bo 1", "#3 Ada 2", "#4 Bo 1"));
  // Entry 0 is the request for ten that the view sent when it started, so the two presses are
  // entries 1 and 2.
  EXPECT_EQ(http->sent[1].field("amount"), "100");
  EXPECT_EQ(http->sent[2].field("amount"), "1000");
}

TEST_F(Leaderboard, WithoutAControllerTheViewOnlyShowsTheLocalWins) {
  PlayerPrefs::SetInt("LocalWins", 3);
  // The services go, and a frame passes, before the view is built, so the view finds no controller
  // when it starts.
  Destroy(services);
  world.Step(frame);
  auto& view = MakeView();
  world.Step(frame);
  EXPECT_EQ(view.m_LocalWinsText->text, "Local Wins 3");
  view.m_Top10Button->Click();
  // Covers both the view's start and the press: neither may send a request.
  EXPECT_TRUE(http->sent.empty());
}

TEST_F(Leaderboard, AReportCountsOneWinForTheName) {
  highscores->SubmitScore("Ada");
  ASSERT_EQ(http->sent.size(), 1u);
  EXPECT_EQ(http->sent[0].fields, (std::vector<std::pair<std::string, std::string>>{{"action", "set"}, {"username", "Ada"}}));
  ASSERT_TRUE(Settle());
  highscores->SubmitScore("Ada");
  ASSERT_TRUE(Settle());
  // Asks the core directly to show the raw answer: entries are separated by ";" and each holds
  // rank, name and wins joined by "-". The report itself carries no count, so two reports make 2.
  auto top = server->WithCore([&](backend::BackendCore& core) {
    return core.Handle({backend::BackendCore::kLeaderboardPath, "action=get&amount=10", "192.0.2.9", 1});
  });
  EXPECT_EQ(top.body, "success;1-Ada-2");
  // The bracket is left open on purpose of matching, so this covers both the "[Leaderboards]" and
  // the "[Leaderboards Error]" lines.
  EXPECT_FALSE(world.log().Contains("[Leaderboards"));
}

// Names were bounded in bytes, so a twelve-character CJK nickname never got an account or a
// place on the leaderboard; and rows rendered the markup in names.
TEST_F(Leaderboard, ATwelveCharacterCjkNameRegistersAndWinsAndATaggedNameShowsLiterally) {
  // Twelve characters of three bytes each, 36 bytes in all, so a limit of twelve counted in bytes
  // would refuse it.
  const std::string cjk =
      "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E\xE8\x8A\xB1\xE5\xAD\x90"
      "\xE6\xA1\x9C\xE6\xA2\x85\xE6\x9D\xBE\xE7\xAB\xB9\xE9\xB6\xB4\xE4\xBA\x80";
  PlayerPrefs::SetString("Nickname", cjk);
  database->SetUsername(cjk);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(FriendIdOf(cjk).size(), 32u) << "the account exists under the name";
  highscores->SubmitScore(cjk);
  ASSERT_TRUE(Settle());  // one after the other: equal counts rank by who got there first
  highscores->SubmitScore("<size=1000>X");
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(world.log().Contains("[Leaderboards"));

  MakeView();
  world.Step(frame);
  ASSERT_TRUE(Settle());
  EXPECT_THAT(Rows(), ElementsAre("#1 " + cjk + " 1", "#2 <size=1000>X 1"));
  // Child 0 is the header and child 1 the first row, so the tagged name is in child 2. Rows
  // compares only the raw text, which would be the same with markup switched on; richText and
  // displayedText show what the player sees.
  const Text& tagged = *content->GetChild(2)->GetComponent<r_StatsItem>()->m_UsernameText;
  EXPECT_FALSE(tagged.richText);
  EXPECT_EQ(tagged.displayedText(), "<size=1000>X");
}

TEST_F(Leaderboard, AFailedFetchIsLoggedWithTheRequestsErrorText) {
  // The server has nothing under this path, so the request ends in a 404 and its error text must
  // reach the log.
  highscores->m_WebsiteUrl = BaseUrl() + "elsewhere/";
  highscores->GetHighScores(10, false);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(world.log().Contains("[Leaderboards Error] (HTTP/1.1 404)"));
}

/// Answers the view reads from a server that words them its own way (in-process).
class LeaderboardAnswers : public Leaderboard {
 protected:
  // Replaces the world's transport, so every later call gets status 200 and this body, whatever it
  // asked. The body is captured by value because the handler outlives this call. Time comes from
  // the world, so the tests run game time to let the answer arrive.
  void Answer(std::string body) {
    HttpService::Of(world).SetTransport(std::make_unique<InProcessHttp>(
        [body](const HttpCall&) { return HttpOutcome{0, false, 200, body, ""}; },
        [this] { return world.realtimeSinceStartup(); }, InProcessHttpSettings{0.02, 0, 1}));
  }
};

TEST_F(LeaderboardAnswers, MalformedEntriesAreSkippedOneByOne) {
  // An entry needs a name in field 1 and an integer in field 2; spaces around the number and a
  // plus sign are accepted. "3-Di--2" splits into 3, Di, nothing and 2, so its score field is
  // empty and it is skipped. The rank shown is the view's own count, not field 0: "0-Zed-1"
  // becomes #1, and skipped entries use up no number.
  struct Case {
    std::string body;
    std::vector<std::string> rows;
  } cases[] = {
      {"success;1-A-5;2-B-4;3-C-3;4-D-2;5-E-1;6-F-lots", {"#1 A 5", "#2 B 4", "#3 C 3", "#4 D 2", "#5 E 1"}},
      {";;success;;x-Ann- 7 ;short;a-b", {"#1 Ann 7"}},
      {"unsuccessful;0-Zed-1", {"#1 Zed 1"}},  // the success test is a substring test
      {"success;1-Al-Bo-3;2-Cy-+4;3-Di--2", {"#1 Cy 4"}},  // a "-" in a name moves the score out of field 2
      {"no luck;1-A-1", {}},
  };
  for (const Case& c : cases) {
    // Has to come before the frame that starts the view, since that frame sends the request.
    Answer(c.body);
    auto& view = MakeView();
    world.Step(frame);
    RunGameTime(0.1);
    EXPECT_EQ(Rows(), c.rows) << c.body;
    // Removes the whole screen, so the next case begins with an empty list and a single view.
    Destroy(&view.object());
    world.Step(frame);
  }
  // An answer without "success" in it adds no rows and is logged in full.
  EXPECT_TRUE(world.log().Contains("[Leaderboards] : no luck;1-A-1"));
}

TEST_F(LeaderboardAnswers, AccountAnswersPassTheSubstringTestAndAreSplitAtEveryHyphen) {
  // Field 1 becomes the name and field 2 the id, and later fields are ignored.
  // "success-Ann-Marie-id3" therefore yields Ann with the id Marie, while "success-Lone" has no
  // field 2 and adds nobody.
  struct Case {
    std::string body;
    bool added;
    std::string name, id;
  } cases[] = {
      {"success-Bo-id1", true, "Bo", "id1"},
      {"unsuccessful-Cy-id2-extra", true, "Cy", "id2"},
      {"success-Ann-Marie-id3", true, "Ann", "Marie"},
      {"success-Lone", false, "", ""},
      {"error: no player has that name", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    Friends().clear();
    Answer(c.body);
    database->GetDetails("x");
    RunGameTime(0.1);
    // Stops the test on a wrong count, so that the checks below never index an empty list.
    ASSERT_EQ(Friends().size(), c.added ? 1u : 0u) << c.body;
    if (c.added) {
      EXPECT_EQ(Friends()[0].m_Username, c.name) << c.body;
      EXPECT_EQ(Friends()[0].m_UserGUID, c.id) << c.body;
    }
  }
  // Status answers: field 2 an integer, 1 online; anything else offline or nothing.
  struct Status {
    // Field 1 must also be the id that was asked for, so "success-other-1" changes nothing.
    // "success-id1--1" has an empty field 2 and is not read as -1, whereas 2 is an integer other
    // than 1 and means offline.
    std::string body;
    bool changed, online;
  } statuses[] = {
      {"success-id1-1", true, true},   {"success-id1- 1 ", true, true}, {"success-id1-0", true, false},
      {"success-id1-2", true, false},  {"success-id1--1", false, false}, {"success-id1-on", false, false},
      {"fail-id1-1", false, false},    {"success-other-1", false, false},
  };
  for (const Status& s : statuses) {
    Friends().clear();
    Friends().emplace_back("Bo", "id1");
    Friends()[0].m_Status = !s.online;  // so that a change shows
    Answer(s.body);
    database->GetStatus("id1");
    RunGameTime(0.1);
    // In the cases without a change, online is false, so the friend starts online and must stay
    // so. This tells an ignored answer from one that sets the friend offline.
    EXPECT_EQ(Friends()[0].m_Status, s.changed ? s.online : !s.online) << s.body;
  }
}

}  // namespace
}  // namespace scramble::online::testing
