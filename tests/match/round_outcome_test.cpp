// Who is out after a round, as every peer sees it: taken where the master's "EliminatedScene"
// falls in the server's order, and counted from the agreed load moment on a peer that heard of
// the load late.

#include "match/EliminatedHandler.h"
#include "net/client/RoomClient.h"

#include "AvatarProbe.h"
#include "RoundSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace scramble::testing {
namespace {

const Vector3 kFinishOfMap0{0, 4, 70};
const Vector3 kBelowTheArena{0, -30, 0};

void SetLatency(RoundSim& sim, int i, double latency) {
  net::LinkSettings link;
  link.latency = latency;
  sim.network().SetLink(sim.network().connections().at(i), link);
}

void MoveAvatar(RoundSim& sim, int i, const Vector3& where) {
  sim.In(i, [&] {
    Object* avatar = LocalAvatar();
    ASSERT_NE(avatar, nullptr) << "peer " << i << " has no avatar";
    avatar->SetPosition(where);
  });
}

EliminatedHandler* Results() { return EliminatedHandler::instance.get().get(); }

std::vector<PlayerHandle> PlayersOf(const std::vector<Character>& records) {
  std::vector<PlayerHandle> out;
  for (const Character& c : records) out.push_back(c.player);
  std::sort(out.begin(), out.end(), [](PlayerHandle a, PlayerHandle b) { return a.actorNumber < b.actorNumber; });
  return out;
}

/// What each peer's results scene made of the round, sampled every frame until every peer has
/// left it again (for the next round or the lobby) or shows the winner.
struct ResultsSeen {
  std::vector<std::optional<std::vector<PlayerHandle>>> winners;  // last seen, per peer
  std::vector<bool> winnerScreen, nextRound;
};

ResultsSeen WatchResults(RoundSim& sim, double maxSeconds) {
  ResultsSeen seen{std::vector<std::optional<std::vector<PlayerHandle>>>(sim.size()),
                   std::vector<bool>(sim.size()), std::vector<bool>(sim.size())};
  const bool done = sim.RunUntil(
      [&] {
        bool all = true;
        for (int i = 0; i < sim.size(); ++i) {
          sim.In(i, [&] {
            EliminatedHandler* results = Results();
            if (results && !results->characters.empty()) {
              seen.winners[i] = PlayersOf(results->winners);
              if (results->onWinner) seen.winnerScreen[i] = true;
            }
            if (seen.winners[i] && SceneManager::GetActiveScene().name == "Game") seen.nextRound[i] = true;
            all = all && (seen.winnerScreen[i] || seen.nextRound[i]);
          });
        }
        return all;
      },
      maxSeconds);
  EXPECT_TRUE(done) << "not every peer got through its results scene";
  return seen;
}

// --- a player marked inactive around the switch to the results --------------------------------

struct SilenceCase {
  const char* name;
  double from, until;  // the player's link stalls (9.5 s each way) over this span, seconds
                       // after the round's end; the master moves on 5 s after the end
  bool out;            // expected: the silent player is out on every peer
};

class SilentPlayer : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(SilentPlayer, IsOutOnEveryPeerExactlyWhenTheServerMarkedItInactiveBeforeTheSwitch) {
  // Survival round: player 0 falls, players 1 and 2 survive. Player 2's link stalls, so the
  // server hears nothing from it for a while and marks it inactive for a moment: before the
  // master's "EliminatedScene" (it is out) or only after it (it stays qualified). Every peer,
  // player 2's own included, hears the mark and the switch in the server's order.
  const SilenceCase& c = GetParam();
  RoundSim sim(Peers(3).Round(2));  // map 4: one life, survival
  const PlayerHandle one = sim.player(1), two = sim.player(2);
  sim.StartRound();
  ASSERT_TRUE(sim.RunUntilAll([](int) { return Rules() && NetManager()->spawned; }, 20));
  sim.RunFor(0.5);
  for (int i = 0; i < 3; ++i) sim.In(i, [] { Rules()->timeToCompleteLevel = 4; });
  MoveAvatar(sim, 0, kBelowTheArena);
  ASSERT_TRUE(sim.RunUntil([&] { return sim.In(0, [] { return Rules()->tSinceLoad >= 10; }); }, 15));
  // The round ends 4 s from here.
  sim.RunFor(4 + c.from);
  // The stall is longer than the client's own watch on its server: this case is about the
  // server's mark, so the stalled peer keeps waiting for its link.
  sim.peer(2).Service<net::RoomClient>().SetServerTimeout(60);
  SetLatency(sim, 2, 9.5);
  sim.RunFor(c.until - c.from);
  SetLatency(sim, 2, 0.02);

  const ResultsSeen seen = WatchResults(sim, 40);
  const std::vector<PlayerHandle> qualified =
      c.out ? std::vector<PlayerHandle>{one} : std::vector<PlayerHandle>{one, two};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(seen.winners[i]) << "peer " << i;
    EXPECT_EQ(*seen.winners[i], qualified) << "peer " << i;
    EXPECT_EQ(seen.winnerScreen[i], c.out) << "peer " << i;
    EXPECT_EQ(seen.nextRound[i], !c.out) << "peer " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(RoundOutcome, SilentPlayer,
                         ::testing::Values(
                             // Silent from 4 s before the end: marked inactive 4 s after it, heard
                             // again 5.5 s after it, when the first stalled message arrives.
                             SilenceCase{"InactiveWhenTheMasterMovesOn", -4, 6, true},
                             // Silent from 2 s before the end: marked 6 s after it, during the
                             // results, and heard again half a second later.
                             SilenceCase{"InactiveOnlyDuringTheResults", -2, 6.5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a peer that hears of the map load late ----------------------------------------------------

TEST(RoundOutcome, APeerThatCreatesTheMapSevenSecondsLateEndsTheRoundWithEveryoneElse) {
  // Player 2 hears "LoadMap" 7 s after its moment, so it creates the map 7 s late. Its round
  // still runs on the agreed clock: when the time is up it is out like player 1, who did not
  // finish either, instead of still running when the master moves everybody on.
  RoundSim sim(Peers(3));  // round 1 of three players: three places, a race on map 0
  const PlayerHandle winner = sim.player(0);
  sim.StartRound();
  ASSERT_TRUE(sim.RunUntil([&] { return sim.In(0, [] { return RoundView() && RoundView()->tToLoadMap < 0.1f; }); }, 10));
  // "LoadMap" goes out now, for a moment 1 s ahead, and reaches player 2 eight seconds later.
  SetLatency(sim, 2, 8);
  ASSERT_TRUE(sim.RunUntil([&] { return sim.In(0, [] { return RoundView()->tToLoadMap > 1000; }); }, 1));
  sim.RunFor(0.2);
  SetLatency(sim, 2, 0.02);

  ASSERT_TRUE(sim.RunUntilAll([](int) { return Rules() != nullptr; }, 15));
  // Player 2's copy of the rules starts with seven seconds of the grace period gone.
  sim.In(2, [] { EXPECT_NEAR(Rules()->tSinceLoad, 7, 0.3); });
  for (int i = 0; i < 3; ++i) sim.In(i, [] { Rules()->timeToCompleteLevel = 3; });
  ASSERT_TRUE(sim.RunUntilAll([](int) { return NetManager()->spawned && LocalAvatar(); }, 10));
  MoveAvatar(sim, 0, kFinishOfMap0);

  ASSERT_TRUE(sim.RunUntilAll([](int) { return GameModeHandler::roundEnded.get(); }, 15));
  sim.RunFor(0.5);
  for (int i = 0; i < 3; ++i) {
    sim.In(i, [&] {
      EXPECT_FALSE(ElimOf(sim.player(0))) << "peer " << i;
      EXPECT_TRUE(ElimOf(sim.player(1))) << "peer " << i;
      EXPECT_TRUE(ElimOf(sim.player(2))) << "peer " << i;
    });
  }
  sim.In(2, [] { EXPECT_TRUE(EliminatedShown()); });

  const ResultsSeen seen = WatchResults(sim, 30);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(seen.winners[i]) << "peer " << i;
    EXPECT_EQ(*seen.winners[i], std::vector<PlayerHandle>{winner}) << "peer " << i;
    EXPECT_TRUE(seen.winnerScreen[i]) << "peer " << i;
  }
}

}  // namespace
}  // namespace scramble::testing
