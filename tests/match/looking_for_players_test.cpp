// The animated waiting label.

#include "match/LookingForPlayers.h"
#include "platform/engine.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scramble {
namespace {

// Steps a bare World by hand and reads the label's text as its dots cycle. The fixture builds the
// label inactive, so that each test starts the animation itself by activating it, and then samples
// the text every 0.4 s.
class LookingForPlayersTest : public ::testing::Test {
 protected:
  LookingForPlayersTest() : scope(world) {
    Object& label = Object::Create("LookingForPlayers");
    label.SetActive(false);
    text = label.AddComponent<Text>();
    label.AddComponent<LookingForPlayers>();
    object = label;
  }
  /// The label's text at the end of every 0.4 s step, for `steps` steps.
  std::vector<std::string> Watch(int steps) {
    std::vector<std::string> seen;
    for (int i = 0; i < steps; ++i) {
      // Twenty frames of 0.02 s make one 0.4 s step, so each sample should be one change further
      // on.
      for (int f = 0; f < 20; ++f) world.Step(0.02f);
      seen.push_back(text->text);
    }
    return seen;
  }

  // The world must be declared before the scope, which is constructed from it and must be gone
  // before it.
  World world;
  World::Scope scope;
  Ref<Text> text;
  Ref<Object> object;
};

TEST_F(LookingForPlayersTest, CyclesItsDotsEveryPointFourSeconds) {
  object->SetActive(true);
  EXPECT_EQ(text->text, "Looking for players.");
  EXPECT_EQ(Watch(5), (std::vector<std::string>{"Looking for players..", "Looking for players...",
                                                "Looking for players", "Looking for players.",
                                                "Looking for players.."}));
}

TEST_F(LookingForPlayersTest, StopsWhileHiddenAndStartsAgainAtOneDot) {
  object->SetActive(true);
  Watch(2);
  ASSERT_EQ(text->text, "Looking for players...");

  object->SetActive(false);
  // Three steps, 1.2 s, would have changed the text if the animation still ran.
  Watch(3);
  EXPECT_EQ(text->text, "Looking for players...");

  object->SetActive(true);
  EXPECT_EQ(text->text, "Looking for players.");
  EXPECT_EQ(Watch(1), std::vector<std::string>{"Looking for players.."});
}

}  // namespace
}  // namespace scramble
