// What the 3D view makes of the game's state, without a window: the figures the characters are
// drawn as and how they move, doors that all look alike, the sky, the shadow map's size.
#include "client/DrawList.h"
#include "client/ModelAnimation.h"
#include "client/ParticleLook.h"
#include "client/SceneRenderer.h"
#include "client/SkyLook.h"
#include "content/GameContent.h"
#include "content/Skins.h"
#include "maps/DashDoor.h"
#include "platform/animation.h"
#include "platform/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace scramble::client {
namespace {

// GLM stores matrices by column, and the fourth column holds the translation.
glm::vec3 Origin(const glm::mat4& m) { return glm::vec3(m[3]); }

// Checks all sixteen elements; isfinite rejects NaN as well as both infinities.
bool Finite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

/// Poses a figure over `seconds` of 60 frames a second, its root at height(t), and returns the
/// last pose.
template <class Height>
FigurePose Play(const FigureInput& input, double from, double seconds, Height height, FigureMemory& memory) {
  FigurePose pose;
  // The input carries no vertical speed, so PoseFigure can learn it only from successive heights,
  // with the memory carried between frames. The 1e-9 keeps the last frame when rounding pushes t
  // slightly past the end. With 0.01 seconds just one frame is posed.
  for (double t = from; t <= from + seconds + 1e-9; t += 1.0 / 60) pose = PoseFigure(input, t, height(t), 7, memory);
  return pose;
}

// Parts in the order the pose lists them: eye white, pupil (left, right), arm, hand (left,
// right), leg, shoe (left, right), mouth.
constexpr std::size_t kLeftHand = 5, kRightHand = 7, kLeftLeg = 8, kRightLeg = 10, kLeftShoe = 9;

// The cases also fix which state wins: a figure running at 7 that has won celebrates, and one in
// the air at a steady height still jumps, since only sinking counts as a fall.
TEST(FigurePose, EachActionFollowsFromTheParametersAndHowTheFigureMoves) {
  struct Case {
    const char* name;
    FigureInput input;
    float verticalSpeed;  // of the root, m/s
    FigureAction expected;
  };
  const Case cases[] = {
      {"standing", {0, 0, true, false, 1}, 0, FigureAction::Idle},
      {"running forward", {7, 0, true, false, 1}, 0, FigureAction::Run},
      {"strafing", {0, -5, true, false, 1}, 0, FigureAction::Run},
      {"rising after a jump", {5, 0, false, false, 1}, 6, FigureAction::Jump},
      {"in the air but not sinking", {5, 0, false, false, 1}, 0, FigureAction::Jump},
      {"falling off the map", {0, 0, false, false, 1}, -12, FigureAction::Fall},
      {"winning", {7, 0, true, true, 1}, 0, FigureAction::Celebrate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh memory for each case keeps the heights of the previous one from being read as
    // movement.
    FigureMemory memory;
    // Subtracting the start time 10 makes the root begin at height 0, so a speed of -12 takes it
    // down to about -12 within the second.
    const FigurePose pose = Play(c.input, 10, 1.0, [&](double t) { return static_cast<float>(c.verticalSpeed * (t - 10)); }, memory);
    EXPECT_EQ(pose.action, c.expected);
    EXPECT_TRUE(Finite(pose.body));
    for (const FigurePart& part : pose.parts) EXPECT_TRUE(Finite(part.local));
  }
}

TEST(FigurePose, RunningSwingsTheLegsAgainstEachOtherWhileStandingKeepsThemStill) {
  FigureMemory idleMemory, runMemory;
  const FigureInput idle{0, 0, true, false, 1}, run{7, 0, true, false, 1};
  auto flat = [](double) { return 0.0f; };
  float idleTravel = 0, runTravel = 0, opposite = 0;
  // Each call poses a single frame at t = 5, which gives the loop below a previous pose to measure
  // from. The two figures keep separate memories so that neither affects the other.
  FigurePose lastIdle = Play(idle, 5, 0.01, flat, idleMemory), lastRun = Play(run, 5, 0.01, flat, runMemory);
  for (int frame = 0; frame < 60; ++frame) {
    const double t = 5.02 + frame / 60.0;
    const FigurePose i = PoseFigure(idle, t, 0, 7, idleMemory), r = PoseFigure(run, t, 0, 7, runMemory);
    // Adds up the path from frame to frame. The distance between first and last pose would not do,
    // because a swinging foot comes back to where it began.
    idleTravel += glm::distance(Origin(i.parts[kLeftShoe].local), Origin(lastIdle.parts[kLeftShoe].local));
    runTravel += glm::distance(Origin(r.parts[kLeftShoe].local), Origin(lastRun.parts[kLeftShoe].local));
    // One foot ahead, the other behind.
    const float left = Origin(r.parts[kLeftShoe].local).z, right = Origin(r.parts[kLeftShoe + 2].local).z;
    // The product is positive only when the feet are on opposite sides of z = 0: 0.2 and -0.2 give
    // 0.04, while two feet in front give a negative number.
    opposite = std::max(opposite, -left * right);
    lastIdle = i;
    lastRun = r;
  }
  EXPECT_LT(idleTravel, 0.05f) << "a standing figure's feet wander";
  EXPECT_GT(runTravel, 1.0f) << "a running figure's feet do not move";
  EXPECT_GT(opposite, 0.01f) << "the feet never swing to opposite sides";
}

TEST(FigurePose, InTheAirAndOnAWinTheHandsGoUpAboveTheShoulders) {
  auto flat = [](double) { return 0.0f; };
  FigureMemory standing, jumping, winning;
  const FigurePose idle = Play({0, 0, true, false, 1}, 3, 0.5, flat, standing);
  // The root rises at 4 m/s for 0.2 s, to about 0.8, so the figure is going up and not merely off
  // the ground.
  const FigurePose jump = Play({4, 0, false, false, 1}, 3, 0.2, [](double t) { return static_cast<float>(4 * (t - 3)); }, jumping);
  const FigurePose win = Play({0, 0, true, true, 1}, 3, 0.5, flat, winning);
  const float shoulders = 1.4f;
  EXPECT_LT(Origin(idle.parts[kLeftHand].local).y, shoulders);
  for (const FigurePose* p : {&jump, &win}) {
    // Measured from the body's own origin, so a shift of the whole body does not pass for raised
    // hands. The limit is 1.4 - 0.5 = 0.9.
    EXPECT_GT(Origin(p->parts[kLeftHand].local).y - Origin(p->body).y, shoulders - 0.5f);
    EXPECT_GT(Origin(p->parts[kRightHand].local).y, Origin(idle.parts[kRightHand].local).y + 0.3f);
  }
  // The legs stay under the body.
  EXPECT_LT(Origin(idle.parts[kLeftLeg].local).y, 0.5f);
  EXPECT_LT(Origin(idle.parts[kRightLeg].local).y, 0.5f);
}

// Poses are compared exactly, without a tolerance: equal inputs, times and heights with two
// separate memories must give identical matrices.
TEST(FigurePose, TheSameStateDrawsTheSamePoseAndBadNumbersDrawAStillOne) {
  FigureMemory a, b;
  const FigureInput input{6, 2, true, false, 1};
  const FigurePose first = Play(input, 2, 0.5, [](double) { return 1.0f; }, a);
  const FigurePose second = Play(input, 2, 0.5, [](double) { return 1.0f; }, b);
  EXPECT_EQ(first.body, second.body);
  for (std::size_t i = 0; i < FigurePose::kParts; ++i) EXPECT_EQ(first.parts[i].local, second.parts[i].local);

  FigureMemory c;
  // Feeds NaN, infinity and a huge value through the input, the height and a late clock at once.
  // At 1e9 a double still resolves about 1e-7, so the steps of 1/60 advance and Play ends.
  const FigurePose wild = Play({NAN, INFINITY, false, false, 1e30f}, 1e9, 0.1, [](double) { return NAN; }, c);
  EXPECT_TRUE(Finite(wild.body));
  for (const FigurePart& part : wild.parts) EXPECT_TRUE(Finite(part.local));
}

class SceneLook : public ::testing::Test {
 protected:
  SceneLook() : world(Settings()), scope(world) {}
  // Static because it is called to initialise the world, before the fixture's members exist.
  static WorldSettings Settings() {
    WorldSettings s;
    s.content = content::MakeGameContent();
    return s;
  }
  // The order of these two members matters: the world is built before the scope that opens it, and
  // the scope is closed before the world is destroyed.
  World world;
  World::Scope scope;
};

// Collects the same character twice, standing and then running, and compares the two lists entry
// by entry.
TEST_F(SceneLook, ACharacterIsDrawnWithEyesArmsAndLegsInItsSkinsColoursAndMovesWhenItRuns) {
  Object* model = Instantiate(Resources::Load(content::SkinResourcePath(0)));
  ASSERT_NE(model, nullptr);
  Animator* animator = model->GetComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  const Color skin = model->GetComponentInChildren<MeshRenderer>()->material().color;
  world.Step(0.02f);

  DrawList list;
  list.Collect();
  const std::size_t own = model->GetComponentsInChildren<MeshRenderer>().size();
  // The model's own renderers stay in the list and the figure's parts are added to them. An
  // ASSERT, since everything below relies on this count.
  ASSERT_EQ(list.items().size(), own + FigurePose::kParts);
  int inSkin = 0, white = 0, dark = 0;
  for (const DrawItem& item : list.items()) {
    EXPECT_EQ(item.surface, Surface::Figure);
    // Each comparison adds 0 or 1, so these are counts. White and dark mean that all three
    // channels are above 0.9 or below 0.1.
    inSkin += item.color == skin;
    white += item.color.r > 0.9f && item.color.g > 0.9f && item.color.b > 0.9f;
    dark += item.color.r < 0.1f && item.color.g < 0.1f && item.color.b < 0.1f;
  }
  EXPECT_GE(inSkin, 3) << "body and arms in the skin's colour";
  EXPECT_GE(white, 2) << "two eyes";
  EXPECT_GE(dark, 3) << "two pupils and a mouth";
  EXPECT_EQ(list.figures().at(model), FigureAction::Idle);

  // Copies the matrices, because the next Collect refreshes the list they are read from.
  std::vector<glm::mat4> idle;
  for (const DrawItem& item : list.items()) idle.push_back(item.model);
  animator->SetFloat("ForwardSpeed", 7);
  // Ten steps of 0.02 s give the figure 0.2 s to leave its standing pose.
  for (int i = 0; i < 10; ++i) world.Step(0.02f);
  list.Collect();
  EXPECT_EQ(list.figures().at(model), FigureAction::Run);
  int moved = 0;
  // Pairs entries by index, so it relies on Collect listing the parts in the same order both
  // times. Movement of 0.02 or less is not counted.
  for (std::size_t i = 0; i < idle.size(); ++i) moved += glm::distance(Origin(idle[i]), Origin(list.items()[i].model)) > 0.02f;
  EXPECT_GE(moved, 6) << "running looks like standing";
  // Drawing reads the animator and changes nothing of it.
  EXPECT_FLOAT_EQ(animator->GetFloat("ForwardSpeed"), 7);
  EXPECT_TRUE(animator->GetBool("IsGrounded"));
}

// Builds two doors that differ only in name, each of four pieces with the same size, material and
// DashDoor component.
TEST_F(SceneLook, EveryDoorLooksTheSameWhetherItGivesWayOrNot) {
  Object& row = Object::Create("Wall");
  for (const char* name : {"Door0", "pass"}) {
    Object& door = Object::Create(name, &row);
    for (int p = 0; p < 4; ++p) {
      Object& piece = Object::Create("Piece" + std::to_string(p), &door);
      // Lays the pieces out two by two: p % 2 gives x = -0.5 or 0.5, and the integer division p /
      // 2 gives y = 0.9 for the lower pair and 2.7 for the upper.
      piece.SetLocalPosition({(p % 2 - 0.5f) * 1.0f, (p / 2 + 0.5f) * 1.8f, 0});
      // Slightly smaller than the 1.0 by 1.8 spacing, which leaves a gap of 0.04 between
      // neighbouring pieces.
      piece.SetLocalScale({0.96f, 1.76f, 0.5f});
      Material wood;
      wood.color = Color{0.95f, 0.55f, 0.25f, 1};
      piece.AddComponent<MeshRenderer>(MeshShape::Box, wood);
      piece.AddComponent<DashDoor>();
    }
  }
  DrawList list;
  list.Collect();
  int knobs = 0;
  const DrawItem* first = nullptr;
  for (const DrawItem& item : list.items()) {
    // The pieces were all made as boxes, so a sphere in the list is a knob the drawing added.
    if (item.shape == MeshShape::Sphere) {
      ++knobs;
      continue;
    }
    if (!first) first = &item;
    EXPECT_EQ(item.surface, Surface::Door);
    EXPECT_EQ(item.color, first->color);
    // The first column is the box's x axis scaled by its width. Position is in the fourth column,
    // so doors in different places still compare equal.
    EXPECT_EQ(glm::vec3(item.model[0]), glm::vec3(first->model[0])) << "doors of a row differ in size";
  }
  // Two doors with two faces each make four knobs.
  EXPECT_EQ(knobs, 4) << "a knob on each face of each door";
  // Eight pieces, four for each door, and the four knobs; nothing else is drawn.
  EXPECT_EQ(list.items().size(), 8u + 4u);
}

TEST(SkyLook, TheSkyRunsFromItsColourOverheadToTheMapsHorizonAndDarkensBelow) {
  const Color top{0.35f, 0.65f, 1, 1};
  // With neither a map tint nor fog, the horizon comes from the sky's colour alone.
  const SkyGradient plain = MakeSky(top, std::nullopt, std::nullopt);
  EXPECT_EQ(SkyColour(plain, {0, 1, 0}), top);
  // This direction is not of unit length; normalised, its height is about 0.29, still above a
  // quarter.
  EXPECT_EQ(SkyColour(plain, {0, 0.3f, 1}), top) << "a quarter up is already the sky's colour";
  EXPECT_EQ(SkyColour(plain, {1, 0, 0}), plain.horizon);
  EXPECT_GT(plain.horizon.r, top.r) << "the horizon is paler";
  const Color down = SkyColour(plain, {0, -1, 0});
  EXPECT_LT(down.r + down.g + down.b, plain.horizon.r + plain.horizon.g + plain.horizon.b);

  // Two maps of different colours under the same sky: different horizons.
  const SkyGradient warm = MakeSky(top, Color{0.95f, 0.55f, 0.25f, 1}, std::nullopt);
  const SkyGradient cool = MakeSky(top, Color{0.6f, 0.5f, 0.9f, 1}, std::nullopt);
  // Compares red minus blue, which is 0.7 for the warm tint and -0.3 for the cool one. A margin of
  // 0.1 is enough, so the horizon may take up just part of the tint.
  EXPECT_GT(warm.horizon.r - warm.horizon.b, cool.horizon.r - cool.horizon.b + 0.1f);
  EXPECT_EQ(warm.top, cool.top);
  // Fog: the horizon melts into it.
  const Color fog{0.7f, 0.7f, 0.72f, 1};
  // The tint is pure red, yet the horizon equals the fog exactly: fog replaces the tint instead of
  // mixing with it.
  EXPECT_EQ(MakeSky(top, Color{1, 0, 0, 1}, fog).horizon, fog);
}

TEST(SkyLook, TheMapsTintIsItsLargeSurfacesWeightedBySize) {
  // Makes an item with a given colour, largest dimension and surface; its matrix stays the
  // identity, so size reaches MapTint through the largest field.
  auto item = [](Color c, float largest, Surface s = Surface::Grid) {
    DrawItem d{glm::mat4(1), c, MeshShape::Box, s};
    d.largest = largest;
    return d;
  };
  EXPECT_FALSE(MapTint({}).has_value());
  EXPECT_FALSE(MapTint({item({1, 0, 0, 1}, 1)}).has_value()) << "small things are no map";
  // The weight is the square of the size: red has 30 * 30 = 900 and blue 10 * 10 = 100, so red is
  // 900 / 1000 = 0.9 and blue 0.1. Weighting by plain size would give 0.75 and 0.25. Both green
  // items are the largest, so counting either would show at once.
  const auto tint = MapTint({item({1, 0, 0, 1}, 30), item({0, 0, 1, 1}, 10), item({0, 1, 0, 1}, 40, Surface::Figure),
                             item({0, 1, 0, 0.5f}, 40)});
  ASSERT_TRUE(tint.has_value());
  EXPECT_NEAR(tint->r, 0.9f, 1e-4f);
  EXPECT_NEAR(tint->g, 0.0f, 1e-4f) << "characters and see-through things do not count";
  EXPECT_NEAR(tint->b, 0.1f, 1e-4f);
}

TEST(Particles, ConfettiIsPaperInManyColoursThatFluttersDownWhileSmokeKeepsItsColour) {
  // Counts distinct colours after cutting each channel to tenths, so shades that differ only
  // slightly, such as 0.91 and 0.93, count as one.
  auto colours = [](const std::vector<Particle>& ps) {
    std::set<std::array<int, 3>> seen;
    for (const Particle& p : ps) seen.insert({int(p.color.r * 10), int(p.color.g * 10), int(p.color.b * 10)});
    return seen.size();
  };
  const Color white{1, 1, 1, 1};
  // The emitter's own colour is white, so the different colours checked below have to come from
  // PlaceParticles.
  ParticleEmitter confetti{"WinConfetti", 1, 0.4f, 3, false, white, {0, 10, 0}};
  std::vector<Particle> early, late, smoke;
  PlaceParticles(confetti, early);
  confetti.age = 2.5f;
  PlaceParticles(confetti, late);
  PlaceParticles(ParticleEmitter{"Smoke", 1, 0.4f, 1, false, Color{0.5f, 0.5f, 0.5f, 1}, {0, 10, 0}}, smoke);
  ASSERT_GT(early.size(), 50u);
  EXPECT_GE(colours(early), 5u) << "confetti in one colour";
  for (const Particle& p : early) EXPECT_NE(p.spin, 0) << "a confetti piece drawn as a round drop";
  auto meanHeight = [](const std::vector<Particle>& ps) {
    float y = 0;
    for (const Particle& p : ps) y += p.position.y;
    // The lower bound of 1 on the divisor avoids dividing by zero, so an empty list has a mean
    // height of 0.
    return y / static_cast<float>(std::max<std::size_t>(ps.size(), 1));
  };
  EXPECT_LT(meanHeight(late), meanHeight(early)) << "the confetti does not come down";
  ASSERT_FALSE(smoke.empty());
  EXPECT_EQ(colours(smoke), 1u);
  for (const Particle& p : smoke) EXPECT_EQ(p.spin, 0);

  // The same play draws the same picture; a later play another one; a bad age draws nothing.
  std::vector<Particle> again, replay, broken;
  // The same emitter at the same age must give exactly the same positions, so the earlier calls
  // leave nothing behind that changes this one.
  PlaceParticles(confetti, again);
  ASSERT_EQ(again.size(), late.size());
  for (std::size_t i = 0; i < late.size(); ++i) EXPECT_EQ(again[i].position, late[i].position);
  ParticleEmitter next = confetti;
  // Only the play count differs from the emitter above, so it alone has to change where the pieces
  // are.
  next.playCount = 2;
  PlaceParticles(next, replay);
  EXPECT_NE(replay.front().position, late.front().position);
  next.age = NAN;
  PlaceParticles(next, broken);
  EXPECT_TRUE(broken.empty());
}

TEST(ShadowMap, ItsSizeFollowsTheQualityLevel) {
  const auto levels = QualitySettings::DefaultLevels();
  std::vector<int> sizes;
  for (const QualityLevel& level : levels) sizes.push_back(SceneRenderer::ShadowMapSize(level));
  // An ASSERT, because the checks below index levels 0 to 5 directly.
  ASSERT_EQ(sizes.size(), 6u);
  EXPECT_EQ(sizes[0], 0);  // Very Low: no shadows
  EXPECT_EQ(sizes[1], 0);  // Low
  EXPECT_GT(sizes[2], 0);  // Medium: hard shadows
  // is_sorted accepts equal neighbours, so two levels may share a size, as the first two do at 0.
  EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end())) << "a higher level never draws a coarser map";
  EXPECT_GT(sizes[5], sizes[2]);
  // Starts from the highest level, which does have a shadow map, so the size of 0 can only come
  // from the shadow distance.
  QualityLevel off = levels[5];
  off.shadowDistance = 0;
  EXPECT_EQ(SceneRenderer::ShadowMapSize(off), 0);
}

}  // namespace
}  // namespace scramble::client
