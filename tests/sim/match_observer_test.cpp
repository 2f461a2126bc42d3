// What a peer's match observer and its report sections record of the room from frame to frame:
// players joining, changing their nickname or skin (also back to an earlier one) and leaving,
// on peers that meet through the in-process room server.

#include "sim/GameSim.h"
#include "sim/MatchObserver.h"
#include "sim/SkinsSection.h"

#include "platform/room.h"

#include <gtest/gtest.h>

namespace scramble::sim {
namespace {

using nlohmann::json;

std::shared_ptr<const Content> OneScene() {
  auto c = std::make_shared<Content>();
  c->AddScene("Here", [] { Object::Create("here"); });
  return c;
}

class ObservedPeers : public ::testing::Test {
 protected:
  static constexpr int kPeers = 3;

  void SetUp() override {
    GameSimSettings s;
    s.peers = kPeers;
    s.content = OneScene();
    s.startScene = "Here";
    sim = std::make_unique<GameSim>(std::move(s));
    sections.push_back(MakeSkinsSection());
    for (int i = 0; i < kPeers; ++i) {
      sim->In(i, [&] {
        Room::SetLocalNickname("P" + std::to_string(i));
        Object& kept = Object::Create("observer");
        KeepAcrossLoads(&kept);  // as in a match: the start scene is loaded after this
        auto& observer = kept.AddComponent<MatchObserver>();
        observer.view.peer = i;
        observer.sections = &sections;
        observers.emplace_back(&observer);
      });
    }
    for (int i = 0; i < kPeers; ++i) Join(i);
    ASSERT_TRUE(sim->RunUntilAll([&](int i) { return sim->In(i, [] { return Room::PlayerCount() == kPeers; }); }, 5));
  }

  void Join(int i) {
    sim->In(i, [] { return Room::ConnectUsingSettings(Room::StoredSettings()); });
    ASSERT_TRUE(sim->RunUntil([&] { return sim->In(i, [] { return Room::IsConnectedAndReady(); }); }, 5));
    sim->In(i, [] { return Room::JoinRandomRoom(); });
    sim->RunFor(0.5);
    if (!sim->In(i, [] { return Room::InRoom(); })) sim->In(i, [] { return Room::CreateRoom("r", RoomOptions{}); });
    ASSERT_TRUE(sim->RunUntil([&] { return sim->In(i, [] { return Room::InRoom(); }); }, 5));
  }

  void Wear(int i, int skin) {
    sim->In(i, [&] { Room::SetLocalPlayerProperties(Table{{"s", Value(static_cast<std::int32_t>(skin))}}); });
  }
  void Rename(int i, const std::string& name) {
    sim->In(i, [&] { Room::SetLocalNickname(name); });
  }
  PeerView& View(int i) { return observers[static_cast<std::size_t>(i)]->view; }
  /// The skins peer `i` recorded, by join number (as the report keeps them).
  json Seen(int i) {
    const json seen = View(i).sections.value("_skins_seen", json::object());
    return seen.is_null() ? json::object() : seen;  // in a room before any skin was seen
  }
  int JoinOf(int i) { return sim->In(i, [] { return Room::LocalPlayer().actorNumber; }); }
  /// Until every peer in `peers` recorded `skin` for the player of peer `owner`.
  bool AllSaw(int owner, int skin, std::vector<int> peers = {0, 1, 2}) {
    const std::string join = std::to_string(JoinOf(owner));
    return sim->RunUntilAll([&](int i) { return Seen(i).value(join, -1) == skin; }, 5, peers);
  }

  std::unique_ptr<GameSim> sim;
  ReportSections sections;
  std::vector<Ref<MatchObserver>> observers;
};

TEST_F(ObservedPeers, EveryPeerRecordsEachSkinChangeUpToTheLastOneAPlayerWore) {
  for (int i = 0; i < kPeers; ++i) Wear(i, i + 1);
  for (int i = 0; i < kPeers; ++i) ASSERT_TRUE(AllSaw(i, i + 1)) << "peer " << i;
  for (int i = 0; i < kPeers; ++i) EXPECT_EQ(View(i).sections["skin"], i + 1);

  // A change, a change back to the skin first worn, and a change again.
  for (int skin : {5, 2, 4}) {
    Wear(1, skin);
    ASSERT_TRUE(AllSaw(1, skin)) << "skin " << skin;
    sim->RunFor(0.2);
    EXPECT_EQ(View(1).sections["skin"], skin);
    EXPECT_EQ(Seen(0).value(std::to_string(JoinOf(1)), -1), skin);
  }
  // The others' skins stayed as they were.
  EXPECT_EQ(Seen(2).value(std::to_string(JoinOf(0)), -1), 1);
  EXPECT_EQ(Seen(2).value(std::to_string(JoinOf(2)), -1), 3);

  // A player who leaves keeps the skin it was last seen in; one who comes back is seen again.
  const std::string leaver = std::to_string(JoinOf(2));
  sim->In(2, [] { return Room::LeaveRoom(); });
  ASSERT_TRUE(sim->RunUntil([&] { return sim->In(0, [] { return Room::PlayerCount() == 2; }); }, 10));
  sim->RunFor(0.5);
  EXPECT_EQ(Seen(0).value(leaver, -1), 3);
  EXPECT_EQ(Seen(1).value(leaver, -1), 3);
}

TEST_F(ObservedPeers, TheRoomListRecordsEveryNameAPlayerShowedOnceInTheOrderFirstShown) {
  const int join = JoinOf(1);
  // Renamed, renamed back, renamed to a third name and back to the second.
  for (const char* name : {"Zed", "P1", "Quin", "Zed"}) {
    Rename(1, name);
    ASSERT_TRUE(sim->RunUntilAll([&](int i) { return sim->In(i, [&] { return Room::Nickname(PlayerHandle{join}) == name; }); }, 5));
    sim->RunFor(0.2);
  }
  for (int i = 0; i < kPeers; ++i) {
    std::vector<std::string> names;
    for (const PlayerRef& p : View(i).shown) {
      if (p.join == join) names.push_back(p.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"P1", "Zed", "Quin"})) << "peer " << i;
    // Every player of the room is there, each name once.
    EXPECT_EQ(View(i).shown.size(), kPeers + 2u) << "peer " << i;
  }
}

}  // namespace
}  // namespace scramble::sim
