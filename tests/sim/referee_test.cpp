// The rules of a match, checked on what the peers of a room saw.

#include "sim/Referee.h"
#include "sim/ReportFixtures.h"

#include <gtest/gtest.h>

namespace scramble::sim {
namespace {

using namespace fixtures;

// Broken summarises hand-built views, turns each room's peer numbers back into pointers to those
// views and returns the first broken rule FindBrokenRule names, or nothing. A peer number is used
// as an index, so view i must belong to peer i, and the pointers last only as long as the caller's
// vector. The tests check the table of places first, then start from one sound match and change it
// case by case, looking for a part of the message.
std::optional<std::string> Broken(const std::vector<PeerView>& views) {
  MatchReport report = Summarise(views, static_cast<int>(views.size()), 1);
  for (const RoomReport& room : report.rooms) {
    std::vector<const PeerView*> peers;
    for (int i : room.peers) peers.push_back(&views[static_cast<std::size_t>(i)]);
    if (auto found = FindBrokenRule(room, peers)) return found;
  }
  return std::nullopt;
}

TEST(Referee, PlacesFollowThePlayerCountAndTheRound) {
  // The round counts from 0 here, while the messages below count from 1. Several rows sit on
  // either side of a change in the table: 5 players have 3 places in the first round, 6 have 7.
  // Places can exceed the players, and 30 players come down to 1 place by round index 3 and stay
  // there.
  const struct {
    int players, round, places;
  } cases[] = {{1, 0, 3}, {5, 0, 3}, {5, 1, 1}, {6, 0, 7}, {10, 1, 4}, {11, 0, 10}, {15, 1, 5}, {16, 0, 15},
               {20, 2, 5}, {21, 0, 23}, {30, 1, 14}, {30, 2, 8}, {30, 3, 1}, {30, 4, 1}, {2, 4, 1}};
  for (const auto& c : cases) EXPECT_EQ(ExpectedPlaces(c.players, c.round), c.places) << c.players << " " << c.round;
}

TEST(Referee, NamesTheFirstBrokenRule) {
  // A sound match of four: round 1 keeps three, round 2 (1 place) crowns #2.
  auto sound = [] {
    std::vector<PeerView> views;
    for (int peer = 0; peer < 4; ++peer) {
      views.push_back(View(peer, {Race(3, Ps({2, 1, 3}), Ps({4})), Race(1, Ps({2}), Ps({1, 3}))}, P(2)));
    }
    return views;
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<PeerView>&)> change;
    const char* expected;  // a part of the message, or nullptr when every rule holds
  };
  const std::vector<Case> cases = {
      {"a sound match", [](auto&) {}, nullptr},
      {"two players may share a nickname",
       [](auto& v) {
         // The name has to change in each place it appears, the owner's own nickname included,
         // because a shown name that differs from the owner's choice breaks a rule of its own.
         for (PeerView& p : v) {
           for (PlayerRef& s : p.shown) s.name = s.join <= 2 ? "Twin" : s.name;
           for (RoundOutcome& r : p.rounds) {
             for (auto* list : {&r.players, &r.qualified, &r.eliminated}) {
               for (PlayerRef& q : *list) q.name = q.join <= 2 ? "Twin" : q.name;
             }
           }
           p.winner->name = "Twin";
           if (p.join <= 2) p.nickname = "Twin";
         }
       },
       nullptr},
      {"an empty name in the room list", [](auto& v) { v[1].shown[2].name = ""; },
       "player #3 (Cy) has an empty name on peer Bob (peer 1) (the room's player list)"},
      {"an empty winner name", [](auto& v) { v[0].winner->name = ""; }, "player #2 (Bob) has an empty name on peer Ann (peer 0) (the winner)"},
      {"a player shown under another nickname", [](auto& v) { v[0].rounds[0].eliminated[0].name = "Bob"; },
       "peer Ann (peer 0) shows player #4 as \"Bob\", but its owner chose \"Dee\" (round 1)"},
      {"an eliminated player plays on",
       [](auto& v) {
         for (PeerView& p : v) p.rounds[1].players.push_back(P(4));
       },
       "player #4 Dee was out after round 1 but played round 2"},
      {"a race qualifies more than its places",
       [](auto& v) {
         for (PeerView& p : v) {
           p.rounds[0] = Race(3, Ps({2, 1, 3, 4}), {});
         }
       },
       "round 1 (a race) qualified 4 players for 3 places"},
      {"places not from the table",
       [](auto& v) {
         // 7 is the first-round figure for 6 players, so it is in the table but wrong for a match
         // of four.
         for (PeerView& p : v) p.rounds[0].places = 7;
       },
       "round 1 has 7 places on peer Ann (peer 0); a match of 4 players has 3"},
      {"the match's player count is the most any peer saw",
       [](auto& v) { v[1].startPlayers = 6; }, "a match of 6 players has 7"},
      {"a winner with two qualified", [](auto& v) { v[0].rounds[1] = Race(1, Ps({2, 1}), Ps({3})); }, "qualified 2 players for 1 places"},
      {"one qualified and no winner", [](auto& v) { v[1].winner.reset(); }, "left #2 Bob qualified, but there was no winner on peer Bob"},
      {"the winner is not the last qualified", [](auto& v) { v[0].winner = P(1); },
       "the winner is #1 Ann but the last round qualified #2 Bob on peer Ann"},
      {"the match goes on after one qualified",
       [](auto& v) {
         // One survivor ends a match, yet round 2 from the sound match is still in the views.
         for (PeerView& p : v) p.rounds[0] = Survival(3, Ps({2}), Ps({1, 3, 4}));
       },
       "round 1 left 1 qualified on peer Ann (peer 0), yet the match went on to round 2"},
      {"nobody qualified ends the match with no winner",
       [](auto& v) {
         for (PeerView& p : v) {
           p.rounds[1] = Race(1, {}, Ps({2, 1, 3}));
           p.winner.reset();
         }
       },
       nullptr},
      {"a winner though nobody qualified",
       [](auto& v) {
         // The winner #2 from the sound match is left in place, which is the one difference from
         // the case before.
         for (PeerView& p : v) p.rounds[1] = Race(1, {}, Ps({2, 1, 3}));
       },
       "the winner is #2 Bob though the last round left 0 qualified"},
      {"a peer that left early is held to the rules on what it saw",
       [](auto& v) {
         // All three go together: with sawEnd false, a missing round 2 and a missing winner are
         // not held against the peer.
         v[1].rounds.pop_back();
         v[1].winner.reset();
         v[1].sawEnd = false;
       },
       nullptr},
  };
  for (const Case& c : cases) {
    // A fresh match for each case, so one change cannot leak into the next.
    std::vector<PeerView> views = sound();
    c.change(views);
    auto found = Broken(views);
    if (!c.expected) {
      EXPECT_FALSE(found) << c.what << ": " << found.value_or("");
    } else {
      ASSERT_TRUE(found) << c.what;
      EXPECT_NE(found->find(c.expected), std::string::npos) << c.what << ": " << *found;
    }
  }
}

}  // namespace
}  // namespace scramble::sim
