// A private room's code travels on presence, to mutual friends only.
#include "BackendFixture.h"

namespace scramble::backend::testing {
namespace {

class PrivateRoomPresence : public BackendTest {
 protected:
  static constexpr const char* kHost = "aaaaaaaa-0000-0000-0000-000000000001";
  static constexpr const char* kFriend = "aaaaaaaa-0000-0000-0000-000000000002";
  static constexpr const char* kStranger = "aaaaaaaa-0000-0000-0000-000000000003";

  void SetUp() override {
    hostId = Register("Host", kHost);
    friendId = Register("Pal", kFriend);
    strangerId = Register("Stranger", kStranger);
  }
  /// `who` polls the friend id `of`, saying who it is.
  std::string Poll(const char* who, const std::string& of) {
    return Account({{"guid", of}, {"me", who}, {"action", "get-status"}}).body;
  }
  void InRoom(const char* who, const std::string& room) {
    std::vector<std::pair<std::string, std::string>> f = {{"guid", who}, {"status", "1"}, {"action", "update-status"}};
    if (!room.empty()) f.emplace_back("room", room);
    ASSERT_EQ(Account(f).body, "success: status saved");
  }

  std::string hostId, friendId, strangerId;
};

TEST_F(PrivateRoomPresence, OnlyAFriendWhomTheHostPollsBackLearnsTheCode) {
  InRoom(kHost, "K7QMX2");
  // The friend has the host on its list; the host does not have the friend yet.
  EXPECT_EQ(Poll(kFriend, hostId), "success-" + hostId + "-1");
  // Now the host polls the friend (it added the friend too): the friend learns the code.
  EXPECT_EQ(Poll(kHost, friendId), "success-" + friendId + "-0");
  EXPECT_EQ(Poll(kFriend, hostId), "success-" + hostId + "-1-K7QMX2");
  // A stranger who knows the name and polls the host all the same is never polled back.
  EXPECT_EQ(Poll(kStranger, hostId), "success-" + hostId + "-1");
  // An answer without `me` is the one of before.
  EXPECT_EQ(Account({{"guid", hostId}, {"action", "get-status"}}).body, "success-" + hostId + "-1");
}

TEST_F(PrivateRoomPresence, TheCodeGoesWithTheRoomTheFriendshipAndThePresence) {
  InRoom(kHost, "K7QMX2");
  Poll(kHost, friendId);
  ASSERT_EQ(Poll(kFriend, hostId), "success-" + hostId + "-1-K7QMX2");

  // The host's match started: its next "online" carries no room.
  InRoom(kHost, "");
  EXPECT_EQ(Poll(kFriend, hostId), "success-" + hostId + "-1");

  // A host that removed the friend stops polling it: the friendship lapses.
  InRoom(kHost, "K7QMX2");
  now += BackendSettings{}.mutualPollSeconds + 1;
  EXPECT_EQ(Poll(kFriend, hostId), "success-" + hostId + "-1");

  // Offline: no code, whatever was stored.
  Poll(kHost, friendId);
  ASSERT_EQ(Account({{"guid", kHost}, {"status", "0"}, {"action", "update-status"}}).status, 200);
  EXPECT_EQ(Poll(kFriend, hostId), "success-" + hostId + "-0");
}

TEST_F(PrivateRoomPresence, ARoomThatIsNotACodeIsRefusedAndStoresNothing) {
  InRoom(kHost, "");
  for (const char* bad : {"abc123", "K7-QMX2", "K7QMX2;DROP", "AAAAAAAAAAAAAAAAA", "K7 QMX2"}) {
    auto answer = Account({{"guid", kHost}, {"status", "1"}, {"room", bad}, {"action", "update-status"}});
    EXPECT_EQ(answer.body.rfind("error:", 0), 0u) << bad;
  }
  Poll(kHost, friendId);
  EXPECT_EQ(Poll(kFriend, hostId), "success-" + hostId + "-1");
}

}  // namespace
}  // namespace scramble::backend::testing
