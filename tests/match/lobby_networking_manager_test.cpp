// Matchmaking through the real lobby scene: peers on one in-process room service press the
// find-match button and go through room creation, random joins, the wait and the match start.

#include "LobbyWorlds.h"
#include "match/AlertUI.h"
#include "match/LobbyNetworkingManager.h"
#include "menus/Shop.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace scramble::testing {
namespace {

// The search covers the current world only, hence the detour through In. Tests use the returned
// pointer to change one peer's lobby settings, such as its wait time or its maps.
LobbyNetworkingManager* Lobby(World& world) {
  return LobbyWorlds::In(world, [] { return FindObjectOfType<LobbyNetworkingManager>(); });
}

// Empty outside a room, so a caller that compares two names should first know that both peers are
// in one.
std::string RoomName(World& world) {
  return LobbyWorlds::In(world, [] { return Room::InRoom() ? Room::RoomName() : std::string(); });
}

// The fallback of -1 tells a missing entry from a stored 0, which matters where a test expects a
// counter to be reset to 0.
int PrefInt(World& world, const char* key, int fallback = -1) {
  return LobbyWorlds::In(world, [&] { return PlayerPrefs::GetInt(key, fallback); });
}

// Empty both when the scene has no banner and when its text, child 1, is hidden. A test can
// therefore compare with "" to say that no message shows.
std::string Banner(World& world) {
  return LobbyWorlds::In(world, [] {
    AlertUI* alert = AlertUI::alert.get().get();
    return alert && alert->object().GetChild(1)->activeSelf() ? alert->message() : std::string();
  });
}

/// The "modes" of the room `world` is in, or nothing.
std::optional<ByteArray> Modes(World& world) {
  // A room without the property gives nothing, just as being outside a room does.
  return LobbyWorlds::In(world, [] {
    const Value* modes = Room::InRoom() ? Room::GetRoomProperty("modes") : nullptr;
    return modes ? modes->Get<ByteArray>() : std::nullopt;
  });
}

// Every test gets its own set of peers and its own room service, so rooms left open by one test
// cannot be joined in another.
class Matchmaking : public ::testing::Test {
 protected:
  LobbyWorlds peers;
};

TEST_F(Matchmaking, TwoPlayersPressingTogetherWithNoRoomOpenEachGetTheirOwnRoom) {
  World& a = peers.AddPeer();
  World& b = peers.AddPeer();
  ASSERT_TRUE(peers.AllInLobby());

  ASSERT_TRUE(LobbyWorlds::Click(a, "FindMatchButton"));
  // Both presses come before any frame runs, so neither player's room exists yet when the other
  // looks for one, and both fall back to creating their own.
  ASSERT_TRUE(LobbyWorlds::Click(b, "FindMatchButton"));
  // The banner must be up straight after the press, before a single frame has passed.
  EXPECT_EQ(Banner(a), "Searching for room...");

  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(a) && LobbyWorlds::InRoom(b); }));
  EXPECT_NE(RoomName(a), RoomName(b));
  for (World* w : {&a, &b}) {
    EXPECT_TRUE(w->log().Contains("Created room")) << w->name();
    EXPECT_EQ(LobbyWorlds::In(*w, [] { return Room::PlayerCount(); }), 1) << w->name();
  }

  // Each plays a match of one.
  ASSERT_TRUE(peers.RunUntil([&] {
    return LobbyWorlds::SceneName(a) == "Game" && LobbyWorlds::SceneName(b) == "Game";
  }, 7));
  EXPECT_EQ(PrefInt(a, "NumOfPlayers"), 1);
  EXPECT_EQ(PrefInt(b, "NumOfPlayers"), 1);
}

TEST_F(Matchmaking, ARoomIsRequestedOnTheFourthFrameOfItsCreation) {
  World& a = peers.AddPeer();
  ASSERT_TRUE(peers.AllInLobby());
  LobbyWorlds::Click(a, "FindMatchButton");

  // The state at the end of each frame: the random join fails (back in the lobby), then the
  // room is asked for three frames later.
  auto state = [&] { return LobbyWorlds::In(a, [] { return Room::State(); }); };
  // The state is Joining during the random join and again during the creation. The return to
  // JoinedLobby between them is what separates the two requests.
  ASSERT_EQ(state(), ClientState::Joining);
  ASSERT_TRUE(peers.RunUntil([&] { return state() == ClientState::JoinedLobby; }, 1));
  const int failedFrame = a.frameCount();
  ASSERT_TRUE(peers.RunUntil([&] { return state() != ClientState::JoinedLobby; }, 1));
  EXPECT_EQ(state(), ClientState::Joining);
  // The frame of the failure counts as the first, so a difference of three is the fourth frame.
  EXPECT_EQ(a.frameCount() - failedFrame, 3);
}

TEST_F(Matchmaking, PlayersJoinTheOldestOpenRoomAndPassOverAClosedOne) {
  World& a = peers.AddPeer();
  World& b = peers.AddPeer();
  World& c = peers.AddPeer();
  World& d = peers.AddPeer();
  ASSERT_TRUE(peers.AllInLobby());

  LobbyWorlds::Click(a, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(a); }));
  // A younger room, made directly by the second peer, which waits long before closing it.
  Lobby(b)->waitTime = 60;
  LobbyWorlds::In(b, [] {
    RoomOptions options;
    options.maxPlayers = 30;
    // The maps must be a valid set of five, because a room with malformed "modes" stops the entry
    // of whoever joins it.
    options.customRoomProperties.Set("modes", Value(ByteArray{0, 1, 2, 4, 3}));
    return Room::CreateRoom("younger", options);
  });
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(b); }));

  LobbyWorlds::Click(c, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(c); }));
  // Both rooms are open and have space at this point, so only their age decides.
  EXPECT_EQ(RoomName(c), RoomName(a));

  // The oldest room closes for its match; the next player goes to the younger one.
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::SceneName(a) == "Game"; }, 6));
  ASSERT_TRUE(LobbyWorlds::InRoom(b)) << "the younger room must still be open";
  LobbyWorlds::Click(d, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(d); }));
  EXPECT_EQ(RoomName(d), "younger");
}

TEST_F(Matchmaking, TheFirstPeerClosesAndHidesTheRoomAfterFiveSecondsAndEveryPeerStartsTogether) {
  World& a = peers.AddPeer();
  World& b = peers.AddPeer();
  World& c = peers.AddPeer();
  ASSERT_TRUE(peers.AllInLobby());

  LobbyWorlds::Click(a, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(a); }));
  // The first player's wait starts on entering the room, so every later moment in this test is
  // measured from here.
  const double entered = peers.time();
  LobbyWorlds::Click(b, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(b); }));
  // The third player arrives just before the wait of the first one ends.
  peers.RunFor(entered + 4.75 - peers.time());
  LobbyWorlds::Click(c, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(c); }));
  // These two checks make sure that the third player really got in before the close, with the
  // first still waiting. Otherwise the counts below would prove nothing.
  ASSERT_LT(peers.time(), entered + 5);
  ASSERT_EQ(LobbyWorlds::SceneName(a), "MainScene");

  std::map<World*, double> startedAt;
  ASSERT_TRUE(peers.RunUntil([&] {
    for (World* w : {&a, &b, &c}) {
      // Only the first frame in which a peer is seen in the round scene is recorded; later calls
      // leave its time alone.
      if (!startedAt.count(w) && LobbyWorlds::SceneName(*w) == "Game") startedAt[w] = peers.time();
    }
    return startedAt.size() == 3;
  }, 6));

  EXPECT_NEAR(startedAt[&a], entered + 5, 0.1);
  for (World* w : {&b, &c}) {
    EXPECT_LT(startedAt[w] - startedAt[&a], 0.2) << w->name() << " starts when the close reaches it";
    // The count includes the player who arrived a quarter of a second before the close, so all
    // three peers agree on the size of the match.
    EXPECT_EQ(PrefInt(*w, "NumOfPlayers"), 3) << w->name();
  }
  EXPECT_EQ(PrefInt(a, "NumOfPlayers"), 3);
  for (World* w : {&a, &b, &c}) {
    LobbyWorlds::In(*w, [&] {
      // Closing the room must not put anyone out of it: the round is played in the same room.
      EXPECT_TRUE(Room::InRoom()) << w->name();
      EXPECT_FALSE(Room::IsOpen()) << w->name();
      EXPECT_FALSE(Room::IsVisible()) << w->name();
      return 0;
    });
  }

  // Nobody can find the started match any more.
  World& late = peers.AddPeer();
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InLobby(late); }));
  LobbyWorlds::Click(late, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(late); }));
  // The running match has only three players, so it is the closing and hiding, not a lack of
  // space, that keeps the newcomer out.
  EXPECT_NE(RoomName(late), RoomName(a));
}

TEST_F(Matchmaking, WhenTheCreatorDropsBeforeItsCloseTheNextPlayersWaitClosesTheRoomAndStartsTheMatch) {
  World& a = peers.AddPeer();
  World& b = peers.AddPeer();
  World& c = peers.AddPeer();
  ASSERT_TRUE(peers.AllInLobby());
  LobbyWorlds::Click(a, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(a); }));
  const double entered = peers.time();
  // The one-second gap makes the waits of b and c end clearly later than the creator's, so the
  // creator can drop before its own close without anyone else having closed the room.
  peers.RunFor(1);
  for (World* w : {&b, &c}) {
    LobbyWorlds::Click(*w, "FindMatchButton");
    ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(*w); }));
  }
  // Taken while the creator is still connected; it is the key to the server's own record of the
  // room below.
  const std::string room = RoomName(a);
  ASSERT_EQ(RoomName(b), room);
  ASSERT_EQ(RoomName(c), room);

  // The creator (still the master) loses its connection just before its own wait ends.
  peers.RunFor(entered + 4.5 - peers.time());
  // The server's view is needed because the peers alone cannot show who is still master there. The
  // pointer is read again after the start, while b and c are in the room.
  const net::ServerRoom* onServer = peers.network().Server("us")->FindRoom(room);
  ASSERT_NE(onServer, nullptr);
  // The first player in the list is the creator. Its connection is cut instead of leaving
  // properly, so the server goes on counting it as present and as master.
  peers.network().Cut(onServer->players().front().connection);

  // b's wait ends well before the server could hand the master role on: b closes the room.
  ASSERT_TRUE(peers.RunUntil([&] {
    return LobbyWorlds::SceneName(b) == "Game" && LobbyWorlds::SceneName(c) == "Game";
  }, 4));
  EXPECT_EQ(onServer->master, 1) << "the room started while its master was still the creator";
  EXPECT_FALSE(onServer->open);
  EXPECT_FALSE(onServer->visible);
  for (World* w : {&b, &c}) {
    // The dropped creator has not been removed yet, so the count stored at the start is 3 although
    // only two peers play on.
    EXPECT_EQ(PrefInt(*w, "NumOfPlayers"), 3) << w->name() << ": the creator was still in the room";
    // The peer that closes the room is not its master, and that must not be refused.
    EXPECT_FALSE(w->log().Contains(LogLevel::Error, "SetOpen")) << w->name();
  }
}

TEST_F(Matchmaking, AJoinThatRacesTheCloseIsCountedByEveryPeerOrByNone) {
  // A slow link, so that a join can reach the server after the creator closed the room on its
  // own peer but before the close reached the server (and the other way round).
  struct Case {
    const char* what;
    double clickAfterEntry;  // when the racing player presses find match
    bool joins;
  };
  // Both the join and the close cross links of equal delay, so the order of sending decides. The
  // close is sent 5 s after entry: a press at 4.9 s arrives ahead of it, one at 5.1 s behind it.
  const Case cases[] = {
      {"the join reaches the server just before the close", 4.9, true},
      {"the join reaches the server just after the close", 5.1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    net::LocalNetworkSettings slow;
    slow.link.latency = 0.2;
    // Each case gets a service of its own with the slow link, since the fixture's peers use the
    // default one.
    LobbyWorlds race(slow);
    World& a = race.AddPeer();
    World& b = race.AddPeer();
    World& c = race.AddPeer();
    ASSERT_TRUE(race.AllInLobby());
    LobbyWorlds::Click(a, "FindMatchButton");
    ASSERT_TRUE(race.RunUntil([&] { return LobbyWorlds::InRoom(a); }));
    const double entered = race.time();
    LobbyWorlds::Click(b, "FindMatchButton");
    ASSERT_TRUE(race.RunUntil([&] { return LobbyWorlds::InRoom(b); }));
    // Subtracting the current time takes out however long the second player needed to join, so the
    // press falls at the intended moment after the first entry.
    race.RunFor(entered + k.clickAfterEntry - race.time());
    LobbyWorlds::Click(c, "FindMatchButton");

    // The peers expected in the match. The length of this list is also the player count that each
    // of them must have stored: three when the join wins, two when it loses.
    std::vector<World*> inMatch = {&a, &b};
    if (k.joins) inMatch.push_back(&c);
    ASSERT_TRUE(race.RunUntil([&] {
      for (World* w : inMatch) {
        if (LobbyWorlds::SceneName(*w) != "Game") return false;
      }
      return true;
    }, 4));
    for (World* w : inMatch) {
      // A peer that counted on its own, before the server had settled the order, would store a
      // different number from the others here.
      EXPECT_EQ(PrefInt(*w, "NumOfPlayers"), static_cast<int>(inMatch.size())) << w->name();
    }
    if (!k.joins) {
      ASSERT_TRUE(race.RunUntil([&] { return LobbyWorlds::InRoom(c); }));
      EXPECT_NE(RoomName(c), RoomName(a)) << "the late player makes a room of its own";
    }
  }
}

TEST_F(Matchmaking, LeavingTheRoomBeforeTheWaitEndsCancelsTheStart) {
  World& a = peers.AddPeer();
  ASSERT_TRUE(peers.AllInLobby());
  LobbyWorlds::Click(a, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(a); }));
  const double firstEntry = peers.time();
  // Long enough to be well into the wait, short enough to leave and enter another room before the
  // five seconds are up.
  peers.RunFor(3);

  ASSERT_TRUE(LobbyWorlds::Click(a, "BackButton"));
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InLobby(a); }));
  EXPECT_FALSE(Lobby(a)->joinedRoom);
  EXPECT_FALSE(LobbyWorlds::Shown(a, "InRoomPanel"));

  // Straight into the next room: its wait starts afresh, the first room's wait is gone.
  ASSERT_TRUE(LobbyWorlds::Click(a, "FindMatchButton"));
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(a); }));
  const double secondEntry = peers.time();
  // The second entry has to come before the first wait would have ended, or a leftover timer could
  // not show itself.
  ASSERT_LT(secondEntry, firstEntry + 4.5);
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::SceneName(a) == "Game"; }, 7));
  // A surviving first wait would start the match five seconds after the first entry, too early for
  // this check.
  EXPECT_NEAR(peers.time(), secondEntry + 5, 0.1);
  EXPECT_EQ(PrefInt(a, "NumOfPlayers"), 1);
}

TEST_F(Matchmaking, EnteringARoomPublishesNotEliminatedTheSelectedSkinAndTheNickname) {
  // Builds the set-up that gives a peer its stored preferences. It captures by copy because the
  // returned function runs after this call has ended.
  auto device = [](int skin, const char* nickname) {
    return [=] {
      PlayerPrefs::SetInt("CurrentSkin", skin);
      PlayerPrefs::SetInt("SkinUnlocked" + std::to_string(skin), 1);
      PlayerPrefs::SetString("Nickname", nickname);
    };
  };
  World& a = peers.AddPeer(device(7, "Alice"));
  World& b = peers.AddPeer(device(2, "Bob"));
  ASSERT_TRUE(peers.AllInLobby());

  // Browsing onto a locked skin does not change what is published.
  ASSERT_TRUE(LobbyWorlds::Click(a, "NextSkinButton"));
  // Confirms that the shop now previews skin 8, so that finding 7 below shows the selected skin
  // was published and not the previewed one.
  ASSERT_EQ(LobbyWorlds::In(a, [] { return Shop::instance.get()->currentId; }), 8);
  LobbyWorlds::Click(a, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(a); }));
  LobbyWorlds::Click(b, "FindMatchButton");
  // Being in the room is not enough: the first player must also have heard of the second before
  // both lists can be compared.
  ASSERT_TRUE(peers.RunUntil([&] {
    return LobbyWorlds::InRoom(b) &&
           LobbyWorlds::In(a, [] { return Room::PlayerList().size() == 2; });
  }));
  peers.RunFor(0.5);

  // Each peer checks both players, so the values are tested on their owner and as they arrived
  // over the network.
  for (World* viewer : {&a, &b}) {
    LobbyWorlds::In(*viewer, [&] {
      const std::vector<PlayerHandle> players = Room::PlayerList();
      // A failed ASSERT here leaves only the lambda, not the test, but it still keeps the loop
      // from reading past the end of the list.
      ASSERT_EQ(players.size(), 2u);
      const std::pair<const char*, int> expected[] = {{"Alice", 7}, {"Bob", 2}};
      // The list is expected in order of entry, with Alice, who made the room, first.
      for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Room::Nickname(players[i]), expected[i].first) << viewer->name();
        const Value* elim = Room::GetPlayerProperty(players[i], "elim");
        const Value* skin = Room::GetPlayerProperty(players[i], "s");
        ASSERT_TRUE(elim && skin) << viewer->name();
        EXPECT_EQ(elim->Get<bool>(), false);
        EXPECT_EQ(skin->Get<std::int32_t>(), expected[i].second);
      }
    });
  }
}

TEST_F(Matchmaking, APlayerEliminatedInAnEarlierRoomEntersTheNextOneNotEliminated) {
  World& a = peers.AddPeer();
  ASSERT_TRUE(peers.AllInLobby());
  LobbyWorlds::Click(a, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(a); }));
  LobbyWorlds::In(a, [] {
    // Sets the flag as a lost round would leave it, so the next entry has to overwrite it.
    Room::SetLocalPlayerProperties(Table{{"elim", Value(true)}});
    return 0;
  });
  LobbyWorlds::Click(a, "BackButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InLobby(a); }));

  LobbyWorlds::Click(a, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(a); }));
  // Read with no further frames after the entry, so the player must never appear in the new room
  // with the old value, even for a moment.
  LobbyWorlds::In(a, [] {
    const Value* elim = Room::GetPlayerProperty(Room::LocalPlayer(), "elim");
    ASSERT_TRUE(elim);
    EXPECT_EQ(elim->Get<bool>(), false);
  });
}

TEST_F(Matchmaking, BackFromAMatchTheLobbyResetsTheRoundAndChatAndFindsTheNextMatch) {
  // Stale values are stored before the lobby first starts, so the reset is tested on a fresh start
  // as well as on the way back from a match.
  World& a = peers.AddPeer([] {
    PlayerPrefs::SetInt("GameModeOrder", 3);
    PlayerPrefs::SetString("ChatTxt", "left over");
  });
  ASSERT_TRUE(peers.AllInLobby());
  EXPECT_EQ(PrefInt(a, "GameModeOrder"), 0);
  // The "?" fallback shows that an empty text was really found, not that the entry was missing.
  EXPECT_EQ(LobbyWorlds::In(a, [] { return PlayerPrefs::GetString("ChatTxt", "?"); }), "");

  LobbyWorlds::Click(a, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::SceneName(a) == "Game"; }, 7));
  // The name must be read before the player leaves, because RoomName gives an empty string outside
  // a room.
  const std::string firstRoom = RoomName(a);

  // The match ends: the player leaves the room and the lobby loads on the open connection.
  LobbyWorlds::In(a, [] {
    PlayerPrefs::SetInt("GameModeOrder", 2);
    PlayerPrefs::SetString("ChatTxt", "gg");
    // The player leaves the room but does not disconnect, so the new lobby starts on a connection
    // that is already open and still busy leaving.
    Room::LeaveRoom();
    SceneManager::LoadScene("MainScene");
    return 0;
  });
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InLobby(a); }));
  EXPECT_EQ(LobbyWorlds::SceneName(a), "MainScene");
  EXPECT_EQ(PrefInt(a, "GameModeOrder"), 0);
  EXPECT_EQ(LobbyWorlds::In(a, [] { return PlayerPrefs::GetString("ChatTxt", "?"); }), "");
  EXPECT_EQ(Banner(a), "");

  LobbyWorlds::Click(a, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(a); }));
  EXPECT_NE(RoomName(a), firstRoom);
}

// --- the maps of a match ------------------------------------------------------------------

struct MapSet {
  // The type at position i belongs to map index i, the number that "modes" carries. Anything but
  // "Survival" counts as a race here.
  const char* what;
  std::vector<const char*> types;  // MapType of map index i
};

class ModesChoice : public Matchmaking, public ::testing::WithParamInterface<MapSet> {};

TEST_P(ModesChoice, FiveDifferentMapsWithARaceLastThatEveryJoinerReadsAtOnce) {
  const MapSet& set = GetParam();
  std::vector<Template> maps;
  for (std::size_t i = 0; i < set.types.size(); ++i) maps.push_back(MapTemplate("M" + std::to_string(i), set.types[i]));

  std::set<int> lastMaps;
  // Several matches are needed because one draw cannot show that the last map varies.
  for (int match = 0; match < 6; ++match) {
    World& creator = peers.AddPeer();
    World& joiner = peers.AddPeer();
    // Waits for the new pair only, since the pairs of earlier matches have already gone on to the
    // round scene.
    ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InLobby(creator) && LobbyWorlds::InLobby(joiner); }));
    // Only the creator gets the test's maps. The joiner must take the choice from the room, not
    // make one from its own list.
    Lobby(creator)->gameModeHandlers = maps;
    LobbyWorlds::Click(creator, "FindMatchButton");
    ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(creator); }));
    LobbyWorlds::Click(joiner, "FindMatchButton");
    ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(joiner); }));

    // Read as soon as the joiner is in the room, with no frames in between, so the maps must
    // arrive together with the entry.
    const std::optional<ByteArray> modes = Modes(joiner);
    ASSERT_TRUE(modes) << set.what;
    EXPECT_EQ(modes, Modes(creator));
    ASSERT_EQ(modes->size(), 5u);
    // A set drops repeats, so five entries left means five different maps.
    EXPECT_EQ(std::set<std::uint8_t>(modes->begin(), modes->end()).size(), 5u) << set.what;
    for (std::uint8_t m : *modes) EXPECT_LT(m, set.types.size()) << set.what;
    // Index 4 is the fifth and last round, which must not be a survival map. The macro compares
    // the text, not the pointers.
    EXPECT_STRNE(set.types[(*modes)[4]], "Survival") << set.what;
    lastMaps.insert((*modes)[4]);
    // Let this match start so the next pair gets a room of its own.
    ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::SceneName(joiner) == "Game"; }, 7));
  }
  const auto races = std::count_if(set.types.begin(), set.types.end(),
                                   [](const char* t) { return std::string(t) != "Survival"; });
  // With a single race map the last round has no choice: in the second set it is index 3 every
  // time.
  if (races > 1) {
    EXPECT_GT(lastMaps.size(), 1u) << "the last map is drawn among the race maps";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Maps, ModesChoice,
    ::testing::Values(MapSet{"five race maps", {"Race", "Race", "Race", "Race", "Race"}},
                      MapSet{"one race map among survivals",
                             {"Survival", "Survival", "Survival", "Race", "Survival", "Survival"}},
                      MapSet{"a mixed set", {"Race", "Survival", "Race", "Survival", "Race", "Race",
                                             "Survival", "Race"}}),
    [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so "five
                           // race maps" becomes "five_race_maps". The cast keeps isalnum defined
                           // for negative char values.
                           std::string name = info.param.what;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST_F(Matchmaking, WithoutFiveMapsAndARaceMapNoRoomIsCreatedAndTheBannerGoes) {
  // Each set breaks one condition only: four races are one map short, and six survivals are enough
  // maps but leave none for the last round.
  const std::vector<std::vector<const char*>> sets = {
      {"Race", "Race", "Race", "Race"},
      {"Survival", "Survival", "Survival", "Survival", "Survival", "Survival"},
  };
  for (const auto& types : sets) {
    World& a = peers.AddPeer();
    ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InLobby(a); }));
    std::vector<Template> maps;
    for (const char* t : types) maps.push_back(MapTemplate("M", t));
    Lobby(a)->gameModeHandlers = maps;

    LobbyWorlds::Click(a, "FindMatchButton");
    // Gives the failed random join and the attempt to create a room time to finish, so that being
    // outside a room is a settled result.
    peers.RunFor(2);

    EXPECT_FALSE(LobbyWorlds::InRoom(a));
    EXPECT_TRUE(a.log().Contains(LogLevel::Error, "cannot choose the maps"));
    // The player must not be stuck: the search message goes and the button is back for another
    // try.
    EXPECT_EQ(Banner(a), "");
    EXPECT_TRUE(LobbyWorlds::Shown(a, "FindMatchButton"));
  }
}

struct BadModes {
  const char* what;
  Value modes;
};

class BadModesRoom : public Matchmaking, public ::testing::WithParamInterface<BadModes> {};

TEST_P(BadModesRoom, StopsTheRoomEntryWithoutAPanelPropertiesOrAStart) {
  World& maker = peers.AddPeer();
  World& a = peers.AddPeer();
  ASSERT_TRUE(peers.AllInLobby());
  // The room is made directly, past the lobby's own choice of maps, which is the way to get a
  // malformed value into it.
  LobbyWorlds::In(maker, [&] {
    RoomOptions options;
    options.customRoomProperties.Set("modes", GetParam().modes);
    return Room::CreateRoom("odd", options);
  });
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(maker); }));

  LobbyWorlds::Click(a, "FindMatchButton");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InRoom(a); }));
  // Longer than the five-second wait, so a start that was wrongly scheduled would have happened by
  // now.
  peers.RunFor(7);

  // The maker is checked too: entering its own room runs into the same bad value as joining it.
  for (World* w : {&maker, &a}) {
    EXPECT_TRUE(w->log().Contains(LogLevel::Error, "\"modes\"")) << GetParam().what;
    EXPECT_FALSE(LobbyWorlds::Shown(*w, "InRoomPanel")) << GetParam().what;
    EXPECT_FALSE(w->log().Contains("Join room successful"));
    EXPECT_EQ(LobbyWorlds::SceneName(*w), "MainScene");
    LobbyWorlds::In(*w, [] {
      // Nothing was published, because the entry stopped before the player's properties were set.
      EXPECT_EQ(Room::GetPlayerProperty(Room::LocalPlayer(), "s"), nullptr);
      // No wait ran on either peer, so nobody closed the room.
      EXPECT_TRUE(Room::IsOpen());
    });
  }
}

// The int array holds five good numbers in the wrong type, and the four maps have the right type
// but the wrong length, so both type and size have to be checked.
INSTANTIATE_TEST_SUITE_P(Cases, BadModesRoom,
                         ::testing::Values(BadModes{"an int", Value(std::int32_t{3})},
                                           BadModes{"a string", Value("0,1,2,3,4")},
                                           BadModes{"an int array", Value(IntArray{0, 1, 2, 3, 4})},
                                           BadModes{"four maps", Value(ByteArray{0, 1, 2, 3})}),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// --- user id, connection and regions ------------------------------------------------------

TEST_F(Matchmaking, TheUserIdIsMadeOnceAndKeptForEveryConnection) {
  World& a = peers.AddPeer();
  ASSERT_TRUE(peers.AllInLobby());
  const std::string id = LobbyWorlds::In(a, [] { return PlayerPrefs::GetString("UserId"); });
  // The length is asserted first because stoi throws on an empty string, which would hide the real
  // failure.
  ASSERT_EQ(id.size(), 8u);
  EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char ch) { return ch >= '0' && ch <= '9'; }));
  // The bounds rule out a leading zero, so the number and its eight-character text always match.
  EXPECT_GE(std::stoi(id), 10000000);
  EXPECT_LT(std::stoi(id), 99999999);
  EXPECT_EQ(a.Service<net::RoomClient>().authUserId(), id);

  // A later lobby start, after the connection was lost, keeps the id.
  LobbyWorlds::In(a, [] {
    // The connection is dropped and the lobby loaded again, so the second start has to connect
    // anew with the stored id.
    Room::Disconnect();
    return 0;
  });
  peers.RunFor(1);
  a.LoadScene("MainScene");
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InLobby(a); }));
  EXPECT_EQ(LobbyWorlds::In(a, [] { return PlayerPrefs::GetString("UserId"); }), id);

  // A device that already has one never gets another.
  World& b = peers.AddPeer([] { PlayerPrefs::SetString("UserId", "12345678"); });
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InLobby(b); }));
  EXPECT_EQ(LobbyWorlds::In(b, [] { return PlayerPrefs::GetString("UserId"); }), "12345678");
  EXPECT_EQ(b.Service<net::RoomClient>().authUserId(), "12345678");

  // A damaged entry is logged and replaced by a proper id.
  World& c = peers.AddPeer([] { PlayerPrefs::SetInt("UserId", 7); });
  ASSERT_TRUE(peers.RunUntil([&] { return LobbyWorlds::InLobby(c); }));
  const std::string replaced = LobbyWorlds::In(c, [] { return PlayerPrefs::GetString("UserId"); });
  EXPECT_EQ(replaced.size(), 8u);
  // The new id must also be the one used to connect, not merely the one stored.
  EXPECT_EQ(c.Service<net::RoomClient>().authUserId(), replaced);
  EXPECT_TRUE(c.log().Contains(LogLevel::Error, "\"UserId\""));
}

}  // namespace
}  // namespace scramble::testing
