// A bot in the real lobby on its first launch: it answers the prompts, maybe watches a
// rewarded video for a skin, and still finds its match.

#include "bots/BotPlayer.h"
#include "menus/Shop.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/room.h"
#include "support/GameSim.h"

#include <gtest/gtest.h>

namespace scramble {
namespace {

// One way a bot may treat the rewarded video, with the outcome expected of it: `newSkin` says
// whether it should end up wearing a different skin.
struct Habit {
  const char* what;
  float videoChance;
  float skipChance;
  bool newSkin;
};

class BotLobby : public ::testing::TestWithParam<Habit> {};

TEST_P(BotLobby, AnswersThePromptsShopsAsItLikesAndFindsAMatch) {
  const Habit& h = GetParam();
  sim::GameSimSettings settings;
  settings.peers = 1;
  sim::GameSim sim(settings);
  int startSkin = -1;
  // The habits are set in the same step that adds the component, before the simulation runs on.
  // The object is kept across loads because the bot has to survive the change from lobby to match.
  sim.In(0, [&] {
    Object& root = Object::Create("Bot");
    KeepAcrossLoads(&root);
    auto& bot = root.AddComponent<bots::BotPlayer>();
    bot.nickname = "ShopBot";
    bot.skinVideoChance = h.videoChance;
    bot.skipVideoChance = h.skipChance;
  });
  sim.RunFor(0.1);
  sim.In(0, [&] { startSkin = PlayerPrefs::GetInt(Shop::kCurrentSkinKey); });
  ASSERT_TRUE(sim.RunUntil([&] { return sim.In(0, [] { return Room::InRoom(); }); }, 20));

  sim.In(0, [&] {
    EXPECT_EQ(Object::Find("PrivacyPanel"), nullptr) << "the consent prompt was answered";
    EXPECT_EQ(Object::Find("RatingPanel"), nullptr) << "the rating prompt was answered";
    EXPECT_TRUE(PlayerPrefs::HasKey("buttonStateTrue"));
    const int skin = PlayerPrefs::GetInt(Shop::kCurrentSkinKey);
    // Compared with the skin read shortly after the start, so the test does not depend on which
    // skin the bot begins with.
    EXPECT_EQ(skin != startSkin, h.newSkin) << h.what;
    EXPECT_EQ(PlayerPrefs::GetInt(Shop::UnlockKey(skin)), 1);
    const Value* published = Room::GetPlayerProperty(Room::LocalPlayer(), "s");
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(published->Get<std::int32_t>(), skin) << "the room sees the skin it wears";
    // The reward must be logged exactly when a new skin is expected: a video closed early gives
    // neither.
    EXPECT_EQ(sim.peer(0).log().Contains("Give reward"), h.newSkin);
  });
}

// Chances of 0 and 1 take the luck out of the bot's choices, so each case has one certain outcome.
// The last one starts the video and skips it, and so keeps its old skin.
INSTANTIATE_TEST_SUITE_P(Bots, BotLobby,
                         ::testing::Values(Habit{"no_video", 0, 0, false},
                                           Habit{"watches_to_the_end", 1, 0, true},
                                           Habit{"closes_it_early", 1, 1, false}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace scramble
