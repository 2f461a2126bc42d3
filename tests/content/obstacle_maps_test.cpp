// The obstacle maps of the pool: the two courses together place every obstacle component, each
// with checkpoints between its sections; the survival maps carry pieces that knock players off.

#include "content/GameContent.h"
#include "match/GameModeHandler.h"
#include "obstacles/AddPlayerMomentum.h"
#include "obstacles/BallsRotating.h"
#include "obstacles/BounceCube.h"
#include "obstacles/BouncePart.h"
#include "obstacles/ChangePlayerJump.h"
#include "obstacles/ChangePlayerStepHeight.h"
#include "obstacles/MoveTexture.h"
#include "obstacles/MovingBouncePart.h"
#include "obstacles/MovingCirclePlatform.h"
#include "obstacles/ObjectHitPlayer.h"
#include "obstacles/PinkRotating.h"
#include "obstacles/PropelerObstacle.h"
#include "obstacles/RotateObstacle.h"
#include "obstacles/SlideUp.h"
#include "obstacles/SlimeSlowdown.h"
#include "platform/physics.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace scramble {
namespace {

// Holds a world with the game's full content but loads no scene; each test creates just the maps
// it asks for by name. The world is declared before the scope because the scope is built on it.
class ObstacleMapsTest : public ::testing::Test {
 protected:
  ObstacleMapsTest() : world(Settings()), scope(world) {}
  static WorldSettings Settings() {
    WorldSettings s;
    s.content = content::MakeGameContent();
    return s;
  }
  /// The map of the pool with this name, created; nullptr if the pool has none.
  static Object* Map(std::string_view name) {
    // The loop has no upper bound and stops at the first index without a template. The pool must
    // therefore be numbered without gaps: if GameMode5 were absent, GameMode6 and later would
    // never be reached.
    for (int i = 0;; ++i) {
      const Template t = Resources::Load("GameModes/GameMode" + std::to_string(i));
      if (!t) return nullptr;
      // The rules are read from the template first, so only the map that matches gets
      // instantiated. A template without rules is passed over, and of two maps with the same name
      // the lower index wins.
      const auto* rules = t.Peek<GameModeHandler>();
      if (rules && rules->MapName == name) return Instantiate(t);
    }
  }

  World world;
  World::Scope scope;
};

template <class T>
int Count(const Object& map) {
  // The cast to int gives every Count<T> the signature that the table of kinds stores.
  return static_cast<int>(map.GetComponentsInChildren<T>(true).size());
}

TEST_F(ObstacleMapsTest, TheTwoCoursesTogetherPlaceEveryObstacle) {
  Object* bash = Map("Bumper Bash");
  Object* spin = Map("Spin Cycle");
  ASSERT_NE(bash, nullptr);
  ASSERT_NE(spin, nullptr);
  // Keyed by name so that a failure says which obstacle is absent. A new obstacle component is
  // covered only once it has a row here.
  const std::map<std::string, std::function<int(const Object&)>> kinds = {
      {"BounceCube", Count<BounceCube>},
      {"BouncePart", Count<BouncePart>},
      {"MovingBouncePart", Count<MovingBouncePart>},
      {"RotateObstacle", Count<RotateObstacle>},
      {"PinkRotating", Count<PinkRotating>},
      {"BallsRotating", Count<BallsRotating>},
      {"PropelerObstacle", Count<PropelerObstacle>},
      {"MovingCirclePlatform", Count<MovingCirclePlatform>},
      {"SlideUp", Count<SlideUp>},
      {"MoveTexture", Count<MoveTexture>},
      {"SlimeSlowdown", Count<SlimeSlowdown>},
      {"ChangePlayerJump", Count<ChangePlayerJump>},
      {"ChangePlayerStepHeight", Count<ChangePlayerStepHeight>},
      {"AddPlayerMomentum", Count<AddPlayerMomentum>},
      {"ObjectHitPlayer", Count<ObjectHitPlayer>},
  };
  // The counts are added, so a kind may sit in just one course: 0 and 2 pass, 0 and 0 fail.
  for (const auto& [name, count] : kinds) EXPECT_GT(count(*bash) + count(*spin), 0) << name;
  for (Object* course : {bash, spin}) {
    EXPECT_EQ(course->GetComponent<GameModeHandler>()->MapType, "Race");
    EXPECT_NE(course->FindChild("Checkpoint1"), nullptr);
    EXPECT_NE(course->FindChild("Checkpoint2"), nullptr);
    EXPECT_NE(course->FindChild("FinishLine"), nullptr);
  }
}

// A kinematic body moves as the code tells it and is not pushed by contacts, so a moving piece
// keeps its course when players run into it.
TEST_F(ObstacleMapsTest, MovingPiecesStandOnKinematicBodies) {
  for (const char* name : {"Bumper Bash", "Spin Cycle", "Spin Out", "Ring Arena", "Last Stand"}) {
    Object* map = Map(name);
    ASSERT_NE(map, nullptr) << name;
    auto kinematicAbove = [](const Object& o) {
      // Starts at the object itself and climbs; the nearest body decides. A dynamic body on the
      // piece gives false even under a kinematic parent, and so does having no body at all.
      for (const Object* p = &o; p; p = p->parent()) {
        if (const auto* body = p->GetComponent<Rigidbody>()) return body->isKinematic();
      }
      return false;
    };
    for (const Collider* c : map->GetComponentsInChildren<Collider>(true)) {
      const Object& o = c->object();
      // For most kinds the component may sit further up the hierarchy. PinkRotating counts only on
      // the direct parent, so a collider deeper below it is not treated as moved by it.
      const bool moved = o.GetComponentInParent<MovingBouncePart>() || o.GetComponentInParent<RotateObstacle>() ||
                         o.GetComponentInParent<PropelerObstacle>() || o.GetComponentInParent<BallsRotating>() ||
                         (o.parent() && o.parent()->GetComponent<PinkRotating>());
      // Triggers are exempt, since they block nobody.
      if (moved && !c->isTrigger()) {
        EXPECT_TRUE(kinematicAbove(o)) << name << ": " << o.name();
      }
    }
  }
}

TEST_F(ObstacleMapsTest, SurvivalMapsCarryPiecesThatKnockPlayersOff) {
  for (const char* name : {"Spin Out", "Ring Arena", "Last Stand"}) {
    Object* map = Map(name);
    ASSERT_NE(map, nullptr) << name;
    const auto* rules = map->GetComponent<GameModeHandler>();
    EXPECT_TRUE(rules->survivalMode && rules->isOnlyOneLife) << name;
    // A propeller is required on each of these maps.
    EXPECT_GT(Count<PropelerObstacle>(*map), 0) << name;
    // Here any one of the three kinds is enough: 0 + 0 + 1 passes.
    EXPECT_GT(Count<BallsRotating>(*map) + Count<BouncePart>(*map) + Count<BounceCube>(*map), 0) << name;
  }
}

}  // namespace
}  // namespace scramble
