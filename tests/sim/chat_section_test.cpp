// The chat's report section: which lines every peer of a room must have seen, in which order,
// and what a whole match of bots reports.

#include "ReportFixtures.h"
#include "sim/ChatSection.h"
#include "sim/MatchRunner.h"

#include <gmock/gmock.h>

namespace scramble::sim {
namespace {

using namespace fixtures;
using ::testing::HasSubstr;
using nlohmann::json;

/// A peer that went through `scenes` ([name, start]) and saw `lines` ([sender, text, time,
/// visit]) until `until`.
PeerView Chatter(int peer, json scenes, json lines, double until = 100) {
  // No rounds and no winner: the chat sections set below are what differs between these views,
  // beside the peer itself.
  PeerView v = View(peer, {}, std::nullopt);
  v.sections["chat_scenes"] = std::move(scenes);
  v.sections["chat_seen"] = std::move(lines);
  // The count is read back from the stored section because `lines` has been moved from by now.
  v.sections["chat_lines"] = v.sections["chat_seen"].size();
  v.sections["chat_until"] = until;
  return v;
}

// A line's visit number is an index into this list: 0 is MainScene from 0 s, 1 is Game from 20 s,
// so a line sent at 22 s carries visit 1.
const json kLobbyThenRound = json::array({json::array({"MainScene", 0.0}), json::array({"Game", 20.0})});

TEST(ChatSection, LinesSentWhileBothStayedInTheSceneMustArriveInTheSendersOrder) {
  auto section = MakeChatSection();
  // Ann's own view serves as the record of what she sent and when. Bob's copies of the lines carry
  // times 0.03 s or so later, so lines can't be paired by equal times.
  const PeerView ann = Chatter(0, kLobbyThenRound,
                               json::array({json::array({"Ann", "hi", 5.0, 0}), json::array({"Ann", "ready?", 6.0, 0}),
                                            json::array({"Ann", "go go", 22.0, 1})}));
  struct Case {
    const char* what;
    json bobSaw;
    json bobScenes;
    const char* problem;  // "" for none
  };
  // In the two cases where a loss is allowed, only Bob's scenes excuse it. He enters Game at 7.0,
  // one second after "ready?" was sent at 6.0, or he is in Eliminated from 21.0 when "go go" is
  // sent in Game at 22.0. With the scenes of kLobbyThenRound the same gaps are reported.
  for (const Case& c : {
           Case{"AllInOrder",
                json::array({json::array({"Ann", "hi", 5.03, 0}), json::array({"Ann", "ready?", 6.03, 0}),
                             json::array({"Ann", "go go", 22.03, 1})}),
                kLobbyThenRound, ""},
           Case{"OutOfOrder",
                json::array({json::array({"Ann", "ready?", 6.03, 0}), json::array({"Ann", "hi", 6.04, 0}),
                             json::array({"Ann", "go go", 22.03, 1})}),
                kLobbyThenRound, "out of the order"},
           Case{"ASettledLineMissing",
                json::array({json::array({"Ann", "hi", 5.03, 0}), json::array({"Ann", "go go", 22.03, 1})}),
                kLobbyThenRound, "never saw \"ready?\""},
           Case{"TheLastLineMissing",
                json::array({json::array({"Ann", "hi", 5.03, 0}), json::array({"Ann", "ready?", 6.03, 0})}),
                kLobbyThenRound, "never saw \"go go\""},
           Case{"ALineSentJustBeforeTheReceiversSceneChangeMayBeLost",
                json::array({json::array({"Ann", "hi", 5.03, 0}), json::array({"Ann", "go go", 22.03, 1})}),
                json::array({json::array({"MainScene", 0.0}), json::array({"Game", 7.0})}), ""},
           Case{"ALineSentWhileTheReceiverWasElsewhereMayBeLost",
                json::array({json::array({"Ann", "hi", 5.03, 0}), json::array({"Ann", "ready?", 6.03, 0})}),
                json::array({json::array({"MainScene", 0.0}), json::array({"Eliminated", 21.0})}), ""},
       }) {
    const PeerView bob = Chatter(1, c.bobScenes, c.bobSaw);
    const auto found = section->Compare(ann, bob);
    // An empty text starts with its terminating zero, which reads as false, so "" takes the branch
    // that expects agreement.
    if (*c.problem) {
      ASSERT_TRUE(found) << c.what;
      EXPECT_THAT(*found, HasSubstr(c.problem)) << c.what;
      // The message must name the receiver that lacks the line or has it misplaced, not just the
      // sender.
      EXPECT_THAT(*found, HasSubstr("Bob (peer 1)")) << c.what;
    } else {
      EXPECT_EQ(found, std::nullopt) << c.what;
      // Agreement has to hold whichever peer is passed first.
      EXPECT_EQ(section->Compare(bob, ann), std::nullopt) << c.what;
    }
  }
}

TEST(ChatSection, APeerWatchedForLessThanTheSettlingTimeOwesNothing) {
  auto section = MakeChatSection();
  const PeerView ann = Chatter(0, kLobbyThenRound, json::array({json::array({"Ann", "bye", 30.0, 1})}));
  // Bob is watched until 31.0, just one second after "bye" was sent at 30.0. The view below
  // differs only in lasting until 60.0, which is long enough for the missing line to count.
  const PeerView gone = Chatter(1, kLobbyThenRound, json::array(), 31.0);
  EXPECT_EQ(section->Compare(ann, gone), std::nullopt);
  const PeerView stayed = Chatter(1, kLobbyThenRound, json::array(), 60.0);
  EXPECT_TRUE(section->Compare(ann, stayed));
}

// A peer cut off (or a sender cut off) owes only the lines sent more than one worst relay delay
// before the cut; the lines before that it must still have seen.
TEST(ChatSection, NothingSentWithinOneWorstRelayDelayOfEitherSidesFaultIsRequired) {
  auto section = MakeChatSection();
  // With a cut at 10.0 and a delay of 0.2 the limit is 9.8. "hi" at 5.0 lies before it and is
  // owed, "ready?" at 9.9 lies within the delay, and "later" at 12.0 comes after the cut.
  const json sent = json::array({json::array({"Ann", "hi", 5.0, 0}), json::array({"Ann", "ready?", 9.9, 0}),
                                 json::array({"Ann", "later", 12.0, 0})});
  const json onlyHi = json::array({json::array({"Ann", "hi", 5.03, 0})});
  const json nothing = json::array();
  struct Case {
    const char* what;
    std::optional<double> annFault, bobFault;
    json bobSaw;
    const char* problem;  // "" for none
  };
  // The first two cases put the same cut on either side and expect the same excuse. Without a cut
  // two lines are missing, and the earlier one, "ready?", is the one reported.
  for (const Case& c : {
           Case{"ReceiverCutJustAfterALine", std::nullopt, 10.0, onlyHi, ""},
           Case{"SenderCutJustAfterALine", 10.0, std::nullopt, onlyHi, ""},
           Case{"ALineWellBeforeTheCutIsStillOwed", std::nullopt, 10.0, nothing, "never saw \"hi\""},
           Case{"WithoutACutEveryLineIsOwed", std::nullopt, std::nullopt, onlyHi, "never saw \"ready?\""},
       }) {
    PeerView ann = Chatter(0, kLobbyThenRound, sent);
    PeerView bob = Chatter(1, kLobbyThenRound, c.bobSaw);
    ann.faultedAt = c.annFault;
    bob.faultedAt = c.bobFault;
    // Both peers get the same delay, so the cases differ only in who is cut and what Bob saw.
    ann.relayDelay = bob.relayDelay = 0.2;
    const auto found = section->Compare(ann, bob);
    if (*c.problem) {
      ASSERT_TRUE(found) << c.what;
      EXPECT_THAT(*found, HasSubstr(c.problem)) << c.what;
    } else {
      // Dereferencing is fine here because the message is built only when the check fails, which
      // means `found` holds a value.
      EXPECT_EQ(found, std::nullopt) << c.what << ": " << *found;
    }
  }
}

TEST(ChatSection, ALineSaidAgainThatNeverArrivedIsMissingNotOutOfOrder) {
  auto section = MakeChatSection();
  const PeerView ann = Chatter(0, kLobbyThenRound,
                               json::array({json::array({"Ann", "gg", 5.0, 0}), json::array({"Ann", "go", 6.0, 0}),
                                            json::array({"Ann", "gg", 8.0, 0})}));
  // Bob has one "gg", received before "go", and it answers Ann's first one at 5.0. If it were
  // matched to her second at 8.0, "go" would seem to have come too late.
  const PeerView bob =
      Chatter(1, kLobbyThenRound, json::array({json::array({"Ann", "gg", 5.03, 0}), json::array({"Ann", "go", 6.03, 0})}));
  const auto found = section->Compare(ann, bob);
  ASSERT_TRUE(found);
  // The time in the message tells the two equal texts apart: the one sent at 8 is missing, not the
  // one at 5.
  EXPECT_THAT(*found, HasSubstr("never saw \"gg\", which Ann (peer 0) sent in \"MainScene\" at 8"));
}

TEST(ChatSection, BotsChatThroughAWholeMatchAndEveryPeerReportsTheLinesThatReachedIt) {
  SimOptions o;
  o.players = 4;
  o.seed = 3;
  MatchOutcome out = RunLocalMatch(o, {});
  ASSERT_FALSE(out.stalled) << out.stalled.value_or("");
  EXPECT_EQ(out.report.failure, std::nullopt) << out.report.failure.value_or("");
  // front() below needs a room, so the test stops here without one.
  ASSERT_EQ(out.report.rooms.size(), 1u);
  const RoomReport& room = out.report.rooms.front();
  const int rounds = static_cast<int>(room.rounds.size());
  for (const RoomPlayer& p : room.players) {
    // A greeting from each of the four, and a line from each after every round.
    EXPECT_EQ(p.sections.value("chat_lines", 0), 4 * (1 + rounds)) << p.name;
  }
  // The room's total adds up what the four players saw, not the distinct lines: after three rounds
  // it is 64, though 16 lines were sent.
  EXPECT_EQ(room.sections.value("chat_lines_total", 0), 16 * (1 + rounds));
}

}  // namespace
}  // namespace scramble::sim
