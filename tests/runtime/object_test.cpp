// Objects: hierarchy, transforms, finds and references.

#include "EngineFixture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

namespace scramble::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Two empty types, so that lookups by type can be tested for a match and for none.
class Marker : public Component {};
class Other : public Component {};

using Objects = EngineTest;

// Allows a small error per component, because a 90 degree turn in floats leaves tiny remainders
// where zeros are expected.
void ExpectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(Objects, WorldPoseComposesTheParentsTranslationRotationAndScale) {
  Object& parent = Object::Create("parent");
  parent.SetPosition({10, 0, 0});
  parent.SetEulerAngles({0, 90, 0});
  parent.SetLocalScale({2, 2, 2});
  Object& child = Object::Create("child", &parent);
  child.SetLocalPosition({0, 0, 1});
  // The local point (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and then moved by 10 to
  // x = 12.
  ExpectNear(child.position(), {12, 0, 0});  // forward of a parent turned right is +X
  ExpectNear(child.forward(), {1, 0, 0});
  ExpectNear(child.lossyScale(), {2, 2, 2});
  ExpectNear(parent.InverseTransformPoint(child.position()), {0, 0, 1});

  child.SetPosition({10, 0, -4});
  // The same steps undone: the offset from the parent is (0, 0, -4), turning back gives (4, 0, 0),
  // and dividing by the scale of 2 gives (2, 0, 0).
  ExpectNear(child.localPosition(), {2, 0, 0});
}

TEST_F(Objects, ReparentingKeepsTheWorldPoseUnlessAskedNotTo) {
  Object& a = Object::Create("a");
  a.SetPosition({0, 5, 0});
  Object& b = Object::Create("b");
  b.SetPosition({1, 1, 1});
  b.SetParent(&a);
  ExpectNear(b.position(), {1, 1, 1});
  // To stay at a height of 1 under a parent at 5, the local height has to become -4.
  ExpectNear(b.localPosition(), {1, -4, 1});
  Object& c = Object::Create("c");
  c.SetLocalPosition({1, 0, 0});
  // With false the local pose is kept instead, so the object jumps up by the parent's 5.
  c.SetParent(&a, false);
  ExpectNear(c.position(), {1, 5, 0});
}

// The world pose composed from the locals, parent by parent, with nothing kept between calls.
struct ComposedPose {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale;
};
// Walks up to the root and composes on the way back, which makes it a reference without any cache
// to go stale.
ComposedPose Compose(const Object& o) {
  if (!o.parent()) return {o.localPosition(), o.localRotation(), o.localScale()};
  ComposedPose p = Compose(*o.parent());
  // Scale acts first, then rotation, then translation, and scales multiply component by component.
  // The test compares with EXPECT_EQ, so regrouping or dropping the normalise could change the
  // last bits and fail it.
  return {p.position + p.rotation * (p.scale * o.localPosition()), glm::normalize(p.rotation * o.localRotation()),
          p.scale * o.localScale()};
}

TEST_F(Objects, AKeptWorldPoseFollowsEveryChangeAboveItExactly) {
  Object& top = Object::Create("top");
  Object& middle = Object::Create("middle", &top);
  Object& leaf = Object::Create("leaf", &middle);
  Object& sibling = Object::Create("sibling", &top);
  Object& elsewhere = Object::Create("elsewhere");
  // An uneven scale and a turn here make sure that hanging middle under this object alters
  // position, rotation and scale together.
  elsewhere.SetPosition({-3, 7, 2});
  elsewhere.SetEulerAngles({10, 200, 0});
  elsewhere.SetLocalScale({1.5f, 0.5f, 2});
  top.SetPosition({1, 2, 3});
  top.SetEulerAngles({0, 33, 0});
  middle.SetLocalPosition({0.3f, 0.1f, 4});
  middle.SetLocalEulerAngles({12, 0, 5});
  leaf.SetLocalPosition({2, -1, 0.5f});
  leaf.SetLocalScale({1, 3, 1});

  // The changes are applied in this order to the same objects, and each starts from the state the
  // previous one left. Moving a row changes what the later ones test.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"top moves", [&] { top.SetLocalPosition({4, 0, -2}); }},
      {"top turns", [&] { top.Rotate({0, 17, 0}); }},
      {"top grows", [&] { top.SetLocalScale({2, 1, 0.5f}); }},
      {"middle moves in world space", [&] { middle.SetPosition({9, 9, 9}); }},
      {"middle turns in world space", [&] { middle.SetRotation(Euler({30, 60, 90})); }},
      {"middle looks somewhere", [&] { middle.LookAt({0, 0, 50}); }},
      {"middle moves to another parent", [&] { middle.SetParent(&elsewhere, false); }},
      {"middle moves back, keeping its pose", [&] { middle.SetParent(&top); }},
      {"middle becomes a root", [&] { middle.SetParent(nullptr, false); }},
      {"middle goes under top again", [&] { middle.SetParent(&top, false); }},
      {"leaf translates itself", [&] { leaf.Translate({0, 1, 0}, true); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    // Read first, so that the change has a kept pose to make stale.
    (void)leaf.position();
    (void)sibling.position();
    // The stamps are read after the poses, so a difference later on comes from the change itself.
    const std::uint32_t leafStamp = leaf.poseStamp();
    const std::uint32_t elsewhereStamp = elsewhere.poseStamp();
    change();
    // Holds for all rows because each change touches leaf or something above it, even the one that
    // moves middle back while keeping its world pose.
    EXPECT_NE(leaf.poseStamp(), leafStamp);
    EXPECT_EQ(elsewhere.poseStamp(), elsewhereStamp) << "a change below an object leaves it alone";
    // Sibling hangs from top alone: the first three changes must reach it, and the others must
    // leave it as it was.
    for (const Object* o : {&top, &middle, &leaf, &sibling}) {
      ComposedPose expected = Compose(*o);
      EXPECT_EQ(o->position(), expected.position) << o->name();
      EXPECT_EQ(o->rotation(), expected.rotation) << o->name();
      EXPECT_EQ(o->lossyScale(), expected.scale) << o->name();
    }
  }
  const std::uint32_t stamp = leaf.poseStamp();
  (void)leaf.position();
  (void)leaf.TransformPoint({1, 1, 1});
  EXPECT_EQ(leaf.poseStamp(), stamp) << "reading the pose changes nothing";
}

// Remote copies and resting bodies are set to the pose they hold, frame after frame: that keeps
// the kept poses and the stamp, while the smallest real change still reaches every descendant.
TEST_F(Objects, SettingThePoseAnObjectHoldsKeepsItsStampAndTheSmallestChangeDoesNot) {
  Object& top = Object::Create("top");
  Object& leaf = Object::Create("leaf", &top);
  top.SetPosition({1, 2, 3});
  top.SetRotation(Quaternion{0, 0, 1, 0});
  top.SetLocalScale({2, 2, 2});
  leaf.SetLocalPosition({0, 1, 0});
  const float up = std::nextafter(2.0f, 3.0f);
  const std::vector<std::tuple<const char*, std::function<void()>, bool>> sets = {
      {"same position", [&] { top.SetPosition(top.position()); }, false},
      {"same local position", [&] { top.SetLocalPosition(top.localPosition()); }, false},
      {"same rotation", [&] { top.SetRotation(top.rotation()); }, false},
      {"same local rotation", [&] { top.SetLocalRotation(top.localRotation()); }, false},
      {"same scale", [&] { top.SetLocalScale(top.localScale()); }, false},
      {"position one step up", [&] { top.SetPosition({1, up, 3}); }, true},
      {"scale one step up", [&] { top.SetLocalScale({2, up, 2}); }, true},
      {"the zero of the rotation turns negative", [&] { top.SetRotation(Quaternion{-0.0f, 0, 1, 0}); }, true},
  };
  for (const auto& [what, set, changes] : sets) {
    SCOPED_TRACE(what);
    (void)leaf.position();
    const std::uint32_t topStamp = top.poseStamp();
    const std::uint32_t leafStamp = leaf.poseStamp();
    set();
    EXPECT_EQ(top.poseStamp() != topStamp, changes);
    EXPECT_EQ(leaf.poseStamp() != leafStamp, changes);
    ComposedPose expected = Compose(leaf);
    EXPECT_EQ(leaf.position(), expected.position);
    EXPECT_EQ(leaf.rotation(), expected.rotation);
    EXPECT_EQ(leaf.lossyScale(), expected.scale);
  }
}

TEST_F(Objects, ReparentingUnderItsOwnDescendantIsRefused) {
  Object& a = Object::Create("a");
  Object& b = Object::Create("b", &a);
  // Accepting this would close a loop of parents, and a walk to the root, such as the one in
  // Compose, would never end. The refusal leaves both links as they were and logs an error.
  a.SetParent(&b);
  EXPECT_EQ(a.parent(), nullptr);
  EXPECT_EQ(b.parent(), &a);
  EXPECT_TRUE(world.log().Contains(LogLevel::Error, "SetParent"));
}

TEST_F(Objects, FindSeesActiveObjectsByNameAndPathFindChildSeesInactiveOnes) {
  Object& qualified = Object::Create("qualified");
  Object& eliminated = Object::Create("eliminated", &qualified);
  Object& hidden = Object::Create("hidden", &qualified);
  hidden.SetActive(false);
  Object& other = Object::Create("eliminated");  // a root with the same name

  EXPECT_EQ(Object::Find("qualified/eliminated"), &eliminated);
  // The leading slash limits the search to roots, so the child of the same name, created earlier,
  // is passed over.
  EXPECT_EQ(Object::Find("/eliminated"), &other);
  EXPECT_EQ(Object::Find("hidden"), nullptr);
  EXPECT_EQ(Object::Find("qualified/hidden"), nullptr);
  EXPECT_EQ(qualified.FindChild("hidden"), &hidden);
  EXPECT_EQ(Object::Find("nothing"), nullptr);
  qualified.SetActive(false);
  // The child was never switched off itself; an inactive parent is enough to hide it from Find,
  // though not from FindChild.
  EXPECT_EQ(Object::Find("qualified/eliminated"), nullptr);
  EXPECT_EQ(qualified.FindChild("eliminated"), &eliminated);
}

// Finds by name are asked every frame and their answers kept: each change below must show in
// the very next answer, for paths that were asked (and answered) just before it.
TEST_F(Objects, AFindByNameSeesEveryChangeMadeSinceItWasLastAsked) {
  Object& menu = Object::Create("menu");
  Object* panel = nullptr;
  Object* rootPanel = nullptr;
  struct Step {
    const char* change;
    std::function<void()> make;
    std::function<std::vector<Object*>()> expected;  // "panel", "menu/panel", "/panel"
  };
  const std::vector<Step> steps = {
      {"nothing there yet", [] {}, [] { return std::vector<Object*>{nullptr, nullptr, nullptr}; }},
      {"a child is created", [&] { panel = &Object::Create("panel", &menu); },
       [&] { return std::vector<Object*>{panel, panel, nullptr}; }},
      {"its parent is hidden", [&] { menu.SetActive(false); },
       [&] { return std::vector<Object*>{nullptr, nullptr, nullptr}; }},
      {"its parent is shown", [&] { menu.SetActive(true); },
       [&] { return std::vector<Object*>{panel, panel, nullptr}; }},
      {"it is renamed", [&] { panel->SetName("other"); },
       [&] { return std::vector<Object*>{nullptr, nullptr, nullptr}; }},
      {"it is renamed back", [&] { panel->SetName("panel"); },
       [&] { return std::vector<Object*>{panel, panel, nullptr}; }},
      {"a root of the same name comes after it", [&] { rootPanel = &Object::Create("panel"); },
       [&] { return std::vector<Object*>{panel, panel, rootPanel}; }},
      {"the child moves under that root", [&] { panel->SetParent(rootPanel); },
       [&] { return std::vector<Object*>{rootPanel, nullptr, rootPanel}; }},
      {"the root is hidden", [&] { rootPanel->SetActive(false); },
       [&] { return std::vector<Object*>{nullptr, nullptr, nullptr}; }},
      {"the root is shown and destroyed", [&] {
         rootPanel->SetActive(true);
         Destroy(rootPanel);
         world.Step(0.02f);
       },
       [&] { return std::vector<Object*>{nullptr, nullptr, nullptr}; }},
      {"a new child is made", [&] { panel = &Object::Create("panel", &menu); },
       [&] { return std::vector<Object*>{panel, panel, nullptr}; }},
      {"the menu is renamed", [&] { menu.SetName("main"); },
       [&] { return std::vector<Object*>{panel, nullptr, nullptr}; }},
  };
  auto ask = [] {
    return std::vector<Object*>{Object::Find("panel"), Object::Find("menu/panel"), Object::Find("/panel")};
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    ask();  // answered and kept before the change
    step.make();
    EXPECT_EQ(ask(), step.expected());
    EXPECT_EQ(ask(), step.expected());  // and kept after it
  }
}

// Finds by type are kept and dropped by the classes a change touches, classes that are sorted
// against the finds as they are met: a class met before a find of its type was first asked
// must still drop that find later. Each kept answer is compared with a fresh walk.
class Walker : public Component {};
class Runner : public Walker {};
class Listens {
 public:
  virtual ~Listens() = default;
};
class Ear : public Component, public Listens {};

template <class T>
std::vector<T*> FreshWalk() {
  std::vector<T*> out;
  for (Component* c : detail::ActiveComponents()) {
    if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
  }
  return out;
}

TEST_F(Objects, AKeptFindByTypeAnswersAsAFreshWalkAfterEveryChange) {
  Object& a = Object::Create("a");
  Object& b = Object::Create("b");
  Object& c = Object::Create("c", &b);
  bool asksListens = false;  // that find is first asked halfway
  auto askAll = [&] {
    (void)FindObjectsOfType<Walker>();
    (void)FindObjectsOfType<Runner>();
    (void)FindObjectOfType<Marker>();
    if (asksListens) (void)FindObjectsOfType<Listens>();
  };
  auto expectFresh = [&] {
    EXPECT_EQ(FindObjectsOfType<Walker>(), FreshWalk<Walker>());
    EXPECT_EQ(FindObjectsOfType<Runner>(), FreshWalk<Runner>());
    EXPECT_EQ(FindObjectsOfType<Marker>(), FreshWalk<Marker>());
    if (asksListens) {
      EXPECT_EQ(FindObjectsOfType<Listens>(), FreshWalk<Listens>());
    }
  };
  Ear* secondEar = nullptr;
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a runner added", [&] { a.AddComponent<Runner>(); }},
      {"an ear added before anyone asks for listeners", [&] { b.AddComponent<Ear>(); }},
      {"listeners asked for the first time", [&] { asksListens = true; }},
      {"another ear, on a child", [&] { secondEar = &c.AddComponent<Ear>(); }},
      {"a plain walker next to it", [&] { c.AddComponent<Walker>(); }},
      {"the child's parent hidden", [&] { b.SetActive(false); }},
      {"and shown", [&] { b.SetActive(true); }},
      {"the child moved under the runner", [&] { c.SetParent(&a); }},
      {"a marker on a new object", [&] { Object::Create("d", &c).AddComponent<Marker>(); }},
      {"the second ear removed", [&] {
         Destroy(secondEar);
         world.Step(0.02f);
       }},
      {"the runner's object destroyed", [&] {
         Destroy(&a);
         world.Step(0.02f);
       }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    askAll();  // kept before the change
    change();
    expectFresh();
  }
  EXPECT_THAT(FindObjectsOfType<Listens>(), ElementsAre(b.GetComponent<Ear>()));
}

TEST_F(Objects, FindsByTypeAndTagSkipInactiveObjects) {
  Object& a = Object::Create("a");
  auto& ma = a.AddComponent<Marker>();
  a.SetTag("Player");
  Object& b = Object::Create("b");
  auto& mb = b.AddComponent<Marker>();
  b.SetTag("Player");
  Object& c = Object::Create("c", &b);
  auto& mc = c.AddComponent<Marker>();
  EXPECT_THAT(FindObjectsOfType<Marker>(), ElementsAre(&ma, &mb, &mc));
  EXPECT_THAT(Object::FindObjectsWithTag("Player"), UnorderedElementsAre(&a, &b));
  b.SetActive(false);
  // Switching off b drops its own marker and also that of c, which sits below it.
  EXPECT_THAT(FindObjectsOfType<Marker>(), ElementsAre(&ma));
  EXPECT_EQ(Object::FindWithTag("Player"), &a);
  EXPECT_EQ(FindObjectOfType<Other>(), nullptr);
}

TEST_F(Objects, GetComponentInChildrenSkipsInactiveChildrenUnlessAsked) {
  Object& root = Object::Create("root");
  Object& off = Object::Create("off", &root);
  off.SetActive(false);
  auto& m = off.AddComponent<Marker>();
  EXPECT_EQ(root.GetComponentInChildren<Marker>(), nullptr);
  EXPECT_EQ(root.GetComponentInChildren<Marker>(true), &m);
  EXPECT_THAT(root.GetComponentsInChildren<Marker>(true), ElementsAre(&m));
  // The search upwards begins with the object itself and finds its marker although the object is
  // inactive.
  EXPECT_EQ(off.GetComponentInParent<Marker>(), &m);
}

TEST_F(Objects, ARefReadsEmptyOnceItsTargetIsDestroyed) {
  Object& o = Object::Create("o");
  auto& m = o.AddComponent<Marker>();
  // Refs watch their target without keeping it alive. The copy and the one converted to the base
  // type must turn empty together with the original.
  Ref<Object> ro(o);
  Ref<Marker> rm(m);
  Ref<Component> asBase = rm;
  Ref<Marker> copy = rm;
  EXPECT_EQ(rm.get(), &m);
  EXPECT_TRUE(asBase == &m);
  Destroy(&o);
  EXPECT_TRUE(ro);  // until the end of the phase
  world.Step(0.02f);
  EXPECT_FALSE(ro);
  EXPECT_FALSE(rm);
  EXPECT_FALSE(copy);
  EXPECT_FALSE(asBase);
  // An emptied ref equals one that never had a target.
  EXPECT_TRUE(rm == Ref<Marker>());
}

TEST_F(Objects, DereferencingARefToADestroyedTargetStopsTheProcessWithAMessage) {
  Object& o = Object::Create("o");
  Ref<Marker> rm(o.AddComponent<Marker>());
  EXPECT_EQ(&rm->object(), &o);
  Destroy(&o);
  world.Step(0.02f);
  EXPECT_DEATH((void)rm->object(), "Ref is empty or its target was destroyed");
  EXPECT_DEATH((void)*Ref<Object>(), "Ref is empty");
}

TEST_F(Objects, DestroyingTwiceOrAChildAndItsParentTogetherIsHarmless) {
  Object& p = Object::Create("p");
  Object& c = Object::Create("c", &p);
  // The child is marked before its parent, and the parent twice, so the removal meets objects that
  // are already due to go and must handle each one once.
  Destroy(&c);
  Destroy(&p);
  Destroy(&p);
  world.Step(0.02f);
  EXPECT_EQ(Object::Find("p"), nullptr);
}

TEST_F(Objects, IsDestroyingHoldsAtOnceForTheObjectAndEveryDescendantUntilItGoes) {
  Object& p = Object::Create("p");
  Object& c = Object::Create("c", &p);
  Object& g = Object::Create("g", &c);
  Object& kept = Object::Create("kept", &p);
  Object& other = Object::Create("other");
  Destroy(&p);
  EXPECT_TRUE(p.isDestroying());
  EXPECT_TRUE(c.isDestroying());
  EXPECT_TRUE(g.isDestroying());
  EXPECT_FALSE(other.isDestroying());
  // A child taken out before the end of the phase is no longer going with its parent.
  kept.SetParent(nullptr);
  EXPECT_FALSE(kept.isDestroying());
  // The refs are taken before the step, because g itself can no longer be used once its object is
  // gone.
  Ref<Object> grandchild(g);
  Ref<Object> rescued(kept);
  world.Step(0.02f);
  EXPECT_FALSE(grandchild);
  // Checked with ASSERT, as the next line reads through the ref.
  ASSERT_TRUE(rescued);
  EXPECT_FALSE(rescued->isDestroying());
}

TEST_F(Objects, AnUnparentedChildStaysInItsScene) {
  Object& p = Object::Create("p");
  Object& c = Object::Create("c", &p);
  // Read while c still has its parent, to compare with c's scene after the detach.
  Scene s = p.scene();
  c.SetParent(nullptr);
  EXPECT_EQ(c.scene(), s);
  EXPECT_EQ(Object::Find("/c"), &c);
}

}  // namespace
}  // namespace scramble::testing
