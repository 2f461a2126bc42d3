// Hidden rooms reached by name: the way friends meet in a private room.
#include "ServerHarness.h"

namespace scramble::net::testing {
namespace {

class PrivateRooms : public ServerTest {
 protected:
  /// A hidden, open room of two seats named "K7QMX2", made by "host".
  ConnectionId Host(std::uint32_t maxPlayers = 30) {
    CreateRoom hidden;
    hidden.name = "K7QMX2";
    hidden.visible = false;
    hidden.maxPlayers = maxPlayers;
    return Create("host", hidden);
  }

  /// The failure a join by `name` got, or None when the player entered the room.
  Reason JoinByName(ConnectionId id, const std::string& name) {
    Send(id, JoinRoom{name});
    for (auto& m : Take(id)) {
      if (auto* failed = std::get_if<JoinRoomFailed>(&m)) return failed->reason;
      if (std::get_if<JoinedRoom>(&m)) return Reason::None;
    }
    ADD_FAILURE() << "no answer to a join by name";
    return Reason::Malformed;
  }
};

TEST_F(PrivateRooms, AHiddenRoomIsEnteredByItsNameButNeverByRandomJoinOrTheRoomList) {
  ConnectionId host = Host();
  ConnectionId stranger = Connect("stranger");
  Send(stranger, JoinRandom{});
  ASSERT_EQ(TakeOf<JoinRandomFailed>(stranger).size(), 1u) << "random join must never find a hidden room";
  Send(stranger, ListRooms{});
  auto lists = TakeOf<RoomList>(stranger);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_TRUE(lists[0].rooms.empty()) << "a hidden room's name must not be listed";

  ConnectionId friendOfHost = Connect("friend");
  EXPECT_EQ(JoinByName(friendOfHost, "K7QMX2"), Reason::None);
  EXPECT_EQ(server.RoomOf(friendOfHost), server.RoomOf(host));
  EXPECT_EQ(TakeOf<PlayerEntered>(host).size(), 1u);
}

TEST_F(PrivateRooms, AJoinByNameFailsWithTheReasonItCannotEnter) {
  ConnectionId host = Host(2);
  struct Case {
    const char* what;
    std::function<void()> before;
    std::string name;
    Reason expected;
  };
  const std::vector<Case> cases = {
      {"a name no room has", [] {}, "ZZZZZZ", Reason::NoSuchRoom},
      {"an empty name", [] {}, "", Reason::NoSuchRoom},
      {"a full room", [&] { JoinByName(Connect("second"), "K7QMX2"); }, "K7QMX2", Reason::ServerFull},
      {"a room whose match started", [&] { Send(host, SetRoomFlags{1, false, false}); }, "K7QMX2", Reason::RoomClosed},
  };
  for (const Case& c : cases) {
    c.before();
    EXPECT_EQ(JoinByName(Connect(std::string("try-") + c.what), c.name), c.expected) << c.what;
  }
}

TEST_F(PrivateRooms, TriesAtNamesAreLimitedPerConnectionAndPerAddress) {
  Host();
  // One connection: its burst, then refusals, whatever the name.
  ConnectionId guesser = Connect("guesser");
  int refused = 0;
  for (int i = 0; i < 12; ++i) {
    Reason r = JoinByName(guesser, "AAAAA" + std::string(1, static_cast<char>('A' + i)));
    if (r == Reason::RateLimited) ++refused;
  }
  EXPECT_EQ(refused, 12 - static_cast<int>(server.settings().namedJoinBurst));
  EXPECT_EQ(JoinByName(guesser, "K7QMX2"), Reason::RateLimited) << "the right name is refused too once over the limit";

  // Many connections from one address share the address's budget.
  const std::uint32_t address = 0x0A000001;
  int addressRefused = 0;
  for (int c = 0; c < 10; ++c) {
    ConnectionId id = 1000 + c;
    server.OnConnectedFrom(id, address, now);
    Send(id, Hello{kProtocolVersion, "1", "user" + std::to_string(c), "nick"});
    Take(id);
    for (int i = 0; i < 5; ++i) {
      if (JoinByName(id, "BBBBB" + std::string(1, static_cast<char>('A' + i))) == Reason::RateLimited) ++addressRefused;
    }
  }
  EXPECT_EQ(addressRefused, 50 - static_cast<int>(server.settings().namedJoinBurstPerAddress));

  // The budget comes back with time.
  Advance(1 / server.settings().namedJoinsPerSecond + 0.1, 0.5);
  EXPECT_EQ(JoinByName(guesser, "K7QMX2"), Reason::None);
}

}  // namespace
}  // namespace scramble::net::testing
