// Renderers and their material instances, cameras, sky and fog, quality levels, particles.

#include "EngineFixture.h"
#include "platform/rendering.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace scramble::testing {
namespace {

using ::testing::ElementsAre;

// Only the name is set; the other fields keep their defaults.
Material Named(std::string name) {
  Material m;
  m.name = std::move(name);
  return m;
}

using Rendering = EngineTest;

TEST_F(Rendering, RenderersStartingFromOneAssetKeepTheirOwnMaterialInstances) {
  const Material plate{"plate", Color{1, 1, 1, 1}, "hex", {0, 0}, {1, 1}};
  auto& a = Object::Create("a").AddComponent<MeshRenderer>(MeshShape::HexagonalPrism, plate);
  auto& b = Object::Create("b").AddComponent<MeshRenderer>(MeshShape::HexagonalPrism, plate);

  // material() gives access to the renderer's own instance, so these writes must reach neither the
  // plate asset nor the second renderer built from it.
  a.material().color = Color{0, 1, 0, 1};
  a.material().mainTextureOffset += Vector2{0, 0.5f};

  EXPECT_EQ(a.material().color, (Color{0, 1, 0, 1}));
  EXPECT_EQ(b.material(), plate);

  // Giving a renderer an asset again restores the asset's look on that renderer only.
  a.SetMaterial(plate);
  EXPECT_EQ(a.material(), plate);
}

TEST_F(Rendering, ARendererIsVisibleOnlyWhileEnabledOnAnActiveObject) {
  Object& parent = Object::Create("parent");
  Object& child = Object::Create("child", &parent);
  auto& r = child.AddComponent<MeshRenderer>(MeshShape::Box);
  EXPECT_TRUE(r.isVisible());
  r.SetEnabled(false);
  EXPECT_FALSE(r.isVisible());
  r.SetEnabled(true);
  // Deactivating the parent hides the child although the child's renderer is still enabled, and
  // reactivating it is enough to bring the child back.
  parent.SetActive(false);
  EXPECT_FALSE(r.isVisible());
  parent.SetActive(true);
  EXPECT_TRUE(r.isVisible());
}

TEST_F(Rendering, CamerasDrawInDepthOrderAndOnlyWhileOn) {
  auto& overview = Object::Create("overview").AddComponent<Camera>();
  auto& avatar = Object::Create("avatar").AddComponent<Camera>();
  auto& spectator = Object::Create("spectator").AddComponent<Camera>();
  overview.depth = 0;
  avatar.depth = 1;
  spectator.depth = -1;
  // Expected in ascending depth: -1, 0, 1. The cameras were created in another order, so a list in
  // creation order would fail.
  EXPECT_THAT(Camera::allCameras(), ElementsAre(&spectator, &overview, &avatar));

  // The two ways to switch a camera off are both tried: disabling the component and deactivating
  // its object.
  avatar.SetEnabled(false);
  spectator.object().SetActive(false);
  EXPECT_THAT(Camera::allCameras(), ElementsAre(&overview));
}

TEST_F(Rendering, TheMainCameraIsTheTopmostDrawingCameraTaggedMainCamera) {
  // With no camera at all the answer is null, so callers have to check for it.
  EXPECT_EQ(Camera::main(), nullptr);
  auto& low = Object::Create("low").AddComponent<Camera>();
  auto& high = Object::Create("high").AddComponent<Camera>();
  auto& untagged = Object::Create("untagged").AddComponent<Camera>();
  low.object().SetTag("MainCamera");
  high.object().SetTag("MainCamera");
  high.depth = 2;
  // The untagged camera has the greatest depth of the three, so choosing by depth alone would
  // return the wrong one. Among the tagged ones, depth 2 wins.
  untagged.depth = 5;
  EXPECT_EQ(Camera::main(), &high);
  high.SetEnabled(false);
  EXPECT_EQ(Camera::main(), &low);
}

TEST_F(Rendering, SkyAndFogBelongToTheirWorld) {
  RenderSettings::SetFog(true);
  RenderSettings::SetSkybox(Named("sunset"));
  {
    // A second world starts with fog off and no skybox whatever the first one set. When the block
    // ends, the static calls reach the fixture's world again, with its values intact.
    World other;
    World::Scope inOther(other);
    EXPECT_FALSE(RenderSettings::fog());
    EXPECT_FALSE(RenderSettings::skybox().has_value());
  }
  EXPECT_TRUE(RenderSettings::fog());
  ASSERT_TRUE(RenderSettings::skybox().has_value());
  EXPECT_EQ(RenderSettings::skybox()->name, "sunset");
}

// Each scene is a function that creates one object with a telling name, so a test can see which
// scene has been loaded.
WorldSettings TwoScenes() {
  auto content = std::make_shared<Content>();
  content->AddScene("A", [] { Object::Create("in A"); });
  content->AddScene("B", [] { Object::Create("in B"); });
  WorldSettings settings;
  settings.content = content;
  return settings;
}

class RenderingAcrossScenes : public EngineTest {
 protected:
  RenderingAcrossScenes() : EngineTest(TwoScenes()) {}
};

TEST_F(RenderingAcrossScenes, SkyAndFogSurviveASceneLoad) {
  world.LoadScene("A");
  Run(1);
  RenderSettings::SetFog(true);
  RenderSettings::SetSkybox(Named("night"));
  world.LoadScene("B");
  Run(1);
  // Finding this object proves that scene B really was loaded; otherwise unchanged settings would
  // show nothing.
  ASSERT_NE(Object::Find("in B"), nullptr);
  EXPECT_TRUE(RenderSettings::fog());
  EXPECT_EQ(RenderSettings::skybox()->name, "night");
}

TEST_F(Rendering, AnInvalidFogDensityIsRefused) {
  RenderSettings::SetFogDensity(0.05f);
  // Each of the three values must be refused with one error and leave 0.05 in force. The total of
  // three also shows that the valid call before the loop logged none.
  for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()}) {
    RenderSettings::SetFogDensity(bad);
    EXPECT_EQ(RenderSettings::fogDensity(), 0.05f) << bad;
  }
  EXPECT_EQ(world.log().CountLevel(LogLevel::Error), 3);
}

// --- quality levels ----------------------------------------------------------------------

using Quality = EngineTest;

TEST_F(Quality, ANewWorldRunsTheMediumLevelOfTheBuiltInList) {
  EXPECT_THAT(QualitySettings::names(),
              ElementsAre("Very Low", "Low", "Medium", "High", "Very High", "Ultra"));
  // Levels are counted from zero, so 2 is the third name, "Medium".
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
  EXPECT_EQ(QualitySettings::current(), QualitySettings::levels()[2]);
}

TEST_F(Quality, ChoosingALevelReplacesShadowSettingsChangedByHand) {
  // The settings in force are a copy of the chosen level. The setters below change that copy, and
  // choosing a level again overwrites all of it.
  QualitySettings::SetQualityLevel(4);
  QualitySettings::SetShadows(ShadowQuality::Disable);
  QualitySettings::SetShadowCascades(0);
  QualitySettings::SetShadowDistance(0);
  QualitySettings::SetShadowProjection(ShadowProjection::CloseFit);
  QualitySettings::SetShadowCascade4Split(Vector3{0, 0, 0});
  EXPECT_EQ(QualitySettings::current().shadows, ShadowQuality::Disable);
  // The stored level itself is untouched by direct changes.
  EXPECT_EQ(QualitySettings::levels()[4].shadows, ShadowQuality::All);

  QualitySettings::SetQualityLevel(3);
  EXPECT_EQ(QualitySettings::current(), QualitySettings::levels()[3]);
  // A fixed number besides the comparison with the list: the 0 cascades set by hand must have
  // given way to this level's 2.
  EXPECT_EQ(QualitySettings::current().shadowCascades, 2);
}

TEST_F(Quality, ALevelOutsideTheListIsRefusedAndTheLevelStays) {
  QualitySettings::SetQualityLevel(1);
  // A distance set by hand reveals whether a refused call touches anything: reapplying level 1
  // would bring back that level's own distance.
  QualitySettings::SetShadowDistance(7);
  // With six levels the valid range is 0 to 5, so -1 and 6 are the nearest values outside it.
  for (int bad : {-1, 6, 100}) QualitySettings::SetQualityLevel(bad);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
  EXPECT_EQ(QualitySettings::current().shadowDistance, 7);
  EXPECT_EQ(world.log().CountLevel(LogLevel::Error), 3);
}

TEST_F(Quality, ACheapSwitchKeepsTheAntiAliasingInForce) {
  QualitySettings::SetQualityLevel(5);  // 8 samples
  // Without the expensive changes the shadows switch to those of level 0 at once, but the 8
  // samples stay.
  QualitySettings::SetQualityLevel(0, /*applyExpensiveChanges=*/false);
  EXPECT_EQ(QualitySettings::current().antiAliasing, 8);
  EXPECT_EQ(QualitySettings::current().shadows, ShadowQuality::Disable);
  // Level 0 is already chosen, yet asking for it again with expensive changes must still apply its
  // anti-aliasing, so an early return for an equal level would break this.
  QualitySettings::SetQualityLevel(0, true);
  EXPECT_EQ(QualitySettings::current().antiAliasing, 0);
}

TEST_F(Quality, InvalidDirectSettingsAreRefusedAndKeepTheirValue) {
  const QualityLevel before = QualitySettings::current();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  QualitySettings::SetShadowCascades(3);
  QualitySettings::SetShadowCascades(-1);
  QualitySettings::SetShadowDistance(-5);
  QualitySettings::SetShadowDistance(nan);
  QualitySettings::SetShadowNearPlaneOffset(-1);
  QualitySettings::SetShadowCascade2Split(1.5f);
  // One NaN component is enough to refuse the whole vector; the two good components must not be
  // stored.
  QualitySettings::SetShadowCascade4Split(Vector3{0.1f, nan, 0.5f});
  QualitySettings::SetAntiAliasing(3);
  EXPECT_EQ(QualitySettings::current(), before);
  // One error for each of the eight calls above.
  EXPECT_EQ(world.log().CountLevel(LogLevel::Error), 8);
}

TEST_F(Quality, TheShadowValuesOfThePauseMenuAreAccepted) {
  QualitySettings::SetShadows(ShadowQuality::All);
  QualitySettings::SetShadowCascades(1);
  QualitySettings::SetShadowDistance(15);
  QualitySettings::SetShadowNearPlaneOffset(2);
  QualitySettings::SetShadowCascade2Split(1.0f / 3.0f);
  // The splits are rising fractions of the shadow distance: about 0.067, 0.2 and 0.467.
  QualitySettings::SetShadowCascade4Split(Vector3{1.0f / 15, 3.0f / 15, 7.0f / 15});
  const QualityLevel& q = QualitySettings::current();
  EXPECT_EQ(q.shadowCascades, 1);
  EXPECT_EQ(q.shadowDistance, 15);
  EXPECT_EQ(q.shadowNearPlaneOffset, 2);
  // The fractions are rounded in float arithmetic, so these two checks allow a few units in the
  // last place, while the whole numbers above are compared exactly.
  EXPECT_FLOAT_EQ(q.shadowCascade2Split, 0.33333334f);
  EXPECT_FLOAT_EQ(q.shadowCascade4Split.z, 0.46666667f);
  EXPECT_EQ(world.log().CountLevel(LogLevel::Error), 0);
}

TEST_F(Quality, AListOfLevelsFromContentReplacesTheBuiltInOne) {
  QualityLevel fast;
  fast.name = "Fast";
  fast.shadows = ShadowQuality::Disable;
  QualityLevel pretty;
  pretty.name = "Pretty";
  // The second argument is the index of the level to start with, here "Pretty".
  QualitySettings::SetLevels({fast, pretty}, 1);
  EXPECT_THAT(QualitySettings::names(), ElementsAre("Fast", "Pretty"));
  EXPECT_EQ(QualitySettings::current(), pretty);

  QualityLevel broken = pretty;
  broken.shadowCascades = 3;
  // Three refusals: an empty list, index 1 in a list of one, and a list with an invalid level. The
  // last contains a valid level as well, so a list is taken whole or not at all.
  QualitySettings::SetLevels({}, 0);
  QualitySettings::SetLevels({fast}, 1);
  QualitySettings::SetLevels({fast, broken}, 0);
  EXPECT_THAT(QualitySettings::names(), ElementsAre("Fast", "Pretty"));
  EXPECT_EQ(world.log().CountLevel(LogLevel::Error), 3);
}

// --- particle systems --------------------------------------------------------------------

using Particles = EngineTest;

TEST_F(Particles, APlayLastsItsDurationAndEveryPlayIsCounted) {
  auto& smoke = Object::Create("smoke").AddComponent<ParticleSystem>();
  smoke.duration = 0.5f;
  EXPECT_FALSE(smoke.isPlaying());
  smoke.Play();
  // Both plays start before any time has passed, so the duration is counted from the same moment.
  smoke.Play();  // a restart counts too
  EXPECT_EQ(smoke.playCount(), 2);
  Run(20, 0.02f);  // 0.4 s
  EXPECT_TRUE(smoke.isPlaying());
  Run(10, 0.02f);  // 0.6 s
  EXPECT_FALSE(smoke.isPlaying());
}

TEST_F(Particles, ALoopingSystemPlaysUntilStopped) {
  auto& rain = Object::Create("rain").AddComponent<ParticleSystem>();
  rain.loop = true;
  rain.Play();
  // Stop must take effect at once: no frame is run between it and the check.
  Run(100);
  EXPECT_TRUE(rain.isPlaying());
  rain.Stop();
  EXPECT_FALSE(rain.isPlaying());
}

TEST_F(Particles, HidingStopsTheEffectAndAHiddenSystemRefusesToPlay) {
  Object& o = Object::Create("confetti");
  auto& confetti = o.AddComponent<ParticleSystem>();
  // A looping effect does not end by itself, so if it is no longer playing, hiding the object must
  // have stopped it.
  confetti.loop = true;
  confetti.Play();
  o.SetActive(false);
  EXPECT_FALSE(confetti.isPlaying());
  confetti.Play();
  // The refused play is not counted; it leaves a warning that names the object instead.
  EXPECT_EQ(confetti.playCount(), 1);
  EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "confetti"));
}

TEST_F(Particles, AnEffectSetToPlayOnAwakePlaysEachTimeItIsShown) {
  Object& o = Object::Create("dust");
  // The object is hidden before the component is added, so playOnAwake can be set before the first
  // showing. Nothing has played until then.
  o.SetActive(false);
  auto& dust = o.AddComponent<ParticleSystem>();
  dust.playOnAwake = true;
  EXPECT_EQ(dust.playCount(), 0);
  o.SetActive(true);
  EXPECT_EQ(dust.playCount(), 1);
  EXPECT_TRUE(dust.isPlaying());
  o.SetActive(false);
  o.SetActive(true);
  EXPECT_EQ(dust.playCount(), 2);
}

TEST_F(Particles, AnotherComponentsAwakeCanStartTheEffectOfItsObject) {
  struct Starter : Component {
    void Awake() override { GetComponent<ParticleSystem>()->Play(); }
  };
  Template effect("effect", [](Object& root) {
    // Starter is added before the particle system that its Awake looks up. This works only if
    // Instantiate finishes building the object before any Awake runs; otherwise the lookup would
    // return null.
    root.AddComponent<Starter>();
    root.AddComponent<ParticleSystem>();
  });
  Object* o = Instantiate(effect);
  ASSERT_NE(o, nullptr);
  // The play must also survive the particle system's own start-up, which may come after Starter's
  // Awake.
  EXPECT_EQ(o->GetComponent<ParticleSystem>()->playCount(), 1);
}

}  // namespace
}  // namespace scramble::testing
