// Templates, prototypes, resources and scene loading.

#include "EngineFixture.h"

#include <gmock/gmock.h>

namespace scramble::testing {
namespace {

using ::testing::ElementsAre;

/// An editor value that Awake may read.
class Spawner : public Recorder {
 public:
  using Recorder::Recorder;
  // Starts at 0 and is set to 30 by the template's builder after the component is added. Seeing 30
  // in Awake proves that Awake waits for the builder to finish.
  int count = 0;
  Vector3 seenAtAwake{};
  void Awake() override {
    Recorder::Awake();
    // Recorded here to show that the requested position is applied before Awake runs.
    seenAtAwake = object().position();
    Note("count=" + std::to_string(count));
  }
};

Template MakeSpawnerTemplate(Journal& journal) {
  // The builder keeps a reference to the journal and runs later, on use, so the journal must
  // outlive the template.
  return Template("Spawner", [&journal](Object& root) {
    auto& s = root.AddComponent<Spawner>(journal, "spawner");
    s.count = 30;
    Object& child = Object::Create("point", &root);
    // An offset from the root, so the point's world position follows wherever the template is
    // placed.
    child.SetLocalPosition({0, 2, 0});
    child.AddComponent<Recorder>(journal, "point");
  });
}

std::shared_ptr<Content> MakeContent(Journal& journal) {
  auto content = std::make_shared<Content>();
  content->AddTemplate("Things/Spawner", MakeSpawnerTemplate(journal));
  // Scenes are numbered in the order they are added: MainScene is 0 and Game is 1. The load by
  // index further down depends on this order.
  content->AddScene("MainScene", [&journal] {
    Object::Create("lobby").AddComponent<Recorder>(journal, "lobby");
  });
  content->AddScene("Game", [&journal] {
    Object& hud = Object::Create("hud");
    Object::Create("timeLeftTxt", &hud).AddComponent<Recorder>(journal, "timer");
  });
  return content;
}

class Scenes : public EngineTest {
 protected:
  Scenes() : EngineTest(&Settings) {}
  // Static because the base constructor needs it before a Scenes object exists. It also receives
  // the journal, which the content's builders write to.
  static WorldSettings Settings(Journal& journal) {
    WorldSettings s;
    s.content = MakeContent(journal);
    return s;
  }
};

TEST_F(Scenes, InstantiateBuildsTheWholeTemplateThenAwakensItWithItsValuesAndPose) {
  Template t = Resources::Load("Things/Spawner");
  ASSERT_TRUE(t);
  Object* o = Instantiate(t, Vector3(5, 0, 0), Quaternion(1, 0, 0, 0));
  ASSERT_NE(o, nullptr);
  // The root is awakened and enabled before its child, although the builder had created both by
  // then.
  EXPECT_THAT(Take(), ElementsAre("spawner.Awake", "spawner.count=30", "spawner.OnEnable", "point.Awake",
                                  "point.OnEnable"));
  EXPECT_EQ(o->GetComponent<Spawner>()->seenAtAwake, Vector3(5, 0, 0));
  ASSERT_NE(o->FindChild("point"), nullptr);
  // Root at (5, 0, 0) plus the local offset (0, 2, 0). This also pins the quaternion's order as w
  // first: read as x first, it would be a half turn about x and give (5, -2, 0).
  EXPECT_EQ(o->FindChild("point")->position(), Vector3(5, 2, 0));
  EXPECT_EQ(o->scene(), world.activeScene());
}

TEST_F(Scenes, InstantiateUnderAParentAndTwiceGivesSeparateObjects) {
  Object& parent = Object::Create("holder");
  parent.SetPosition({0, 10, 0});
  Template t = Resources::Load("Things/Spawner");
  Object* a = Instantiate(t, &parent);
  Object* b = Instantiate(t, &parent);
  ASSERT_NE(a, b);
  EXPECT_EQ(a->parent(), &parent);
  // The copy sits at the holder's origin, so the heights add up: 10 from the holder and 2 from the
  // point's offset.
  EXPECT_EQ(b->FindChild("point")->position(), Vector3(0, 12, 0));
  EXPECT_EQ(parent.childCount(), 2u);
}

TEST_F(Scenes, MissingResourcesAndEmptyTemplatesAreErrorsNotCrashes) {
  Template missing = Resources::Load("Things/Nothing");
  EXPECT_FALSE(missing);
  // An unknown path yields an empty template that tests false, and instantiating it gives null, so
  // callers must check the result.
  EXPECT_EQ(Instantiate(missing), nullptr);
  EXPECT_TRUE(world.log().Contains(LogLevel::Error, "Things/Nothing"));
  EXPECT_TRUE(world.log().Contains(LogLevel::Error, "template is empty"));
}

TEST_F(Scenes, PeekReadsTemplateValuesFromAnInertPrototype) {
  Template t = Resources::Load("Things/Spawner");
  // Peek returns a component of a prototype, not of an object in the world, so a template's values
  // can be read without spawning anything.
  const Spawner* s = t.Peek<Spawner>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->count, 30);
  EXPECT_EQ(t.Peek<Spawner>(), s);  // built once per world
  EXPECT_TRUE(Take().empty());      // never awakened
  // The prototype must stay out of searches by type and by name, or callers would take it for an
  // object in the world.
  EXPECT_EQ(FindObjectOfType<Spawner>(), nullptr);
  EXPECT_EQ(Object::Find("Spawner"), nullptr);
  EXPECT_EQ(Object::Find("point"), nullptr);
  Run(2);
  EXPECT_TRUE(Take().empty());  // and never updated
}

TEST_F(Scenes, LoadSceneTakesEffectAtTheNextFrameAndReplacesTheActiveScene) {
  world.LoadScene("MainScene");
  // The request is just queued: the old scene stays active and nothing is built until the next
  // Step.
  EXPECT_TRUE(world.sceneLoadPending());
  EXPECT_TRUE(Take().empty());
  world.Step(0.02f);
  EXPECT_EQ(world.activeScene().name, "MainScene");
  EXPECT_EQ(world.activeScene().buildIndex, 0);
  // A freshly loaded object goes through its whole first frame in the Step that loads it, from
  // Awake to OnGUI. The 0.02 s step brings exactly one fixed update.
  EXPECT_THAT(Take(), ElementsAre("lobby.Awake", "lobby.OnEnable", "lobby.Start", "lobby.FixedUpdate",
                                  "lobby.Update", "lobby.LateUpdate", "lobby.OnGUI"));

  SceneManager::LoadScene(1);
  world.Step(0.02f);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Game");
  Journal j = Take();
  // Guards the iterator arithmetic below, which would run past the end of a shorter journal.
  ASSERT_GE(j.size(), 4u);
  // The old scene is torn down before the new one is built. Just the first four entries are
  // compared, since the rest of the frame follows them.
  EXPECT_THAT(Journal(j.begin(), j.begin() + 4),
              ElementsAre("lobby.OnDisable", "lobby.OnDestroy", "timer.Awake", "timer.OnEnable"));
  EXPECT_EQ(Object::Find("lobby"), nullptr);
  EXPECT_NE(Object::Find("hud/timeLeftTxt"), nullptr);
  EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 2);
}

TEST_F(Scenes, ObjectsKeptAcrossLoadsSurviveButChildrenDetachedBeforeStayBehind) {
  world.LoadScene("MainScene");
  world.Step(0.02f);
  Object& manager = Object::Create("manager");
  Object& keptChild = Object::Create("kept child", &manager);
  Object& leftChild = Object::Create("left child", &manager);
  // Detached before the manager is kept, so it is a root of the old scene by then and goes away
  // with it.
  leftChild.SetParent(nullptr);
  KeepAcrossLoads(&manager);
  Object& later = Object::Create("later child", &manager);  // joins its kept parent
  // Plain references to destroyed objects would dangle after the load; a Ref turns false instead
  // and can be tested.
  Ref<Object> refManager(manager), refKept(keptChild), refLeft(leftChild), refLater(later);

  world.LoadScene("Game");
  world.Step(0.02f);
  EXPECT_TRUE(refManager);
  EXPECT_TRUE(refKept);
  EXPECT_TRUE(refLater);
  EXPECT_FALSE(refLeft);
  EXPECT_EQ(Object::Find("manager"), &manager);
  // Kept objects belong to a scene other than the active one, so code that compares scenes must
  // allow for that.
  EXPECT_NE(manager.scene(), world.activeScene());
}

TEST_F(Scenes, KeepAcrossLoadsRefusesAChildObject) {
  Object& parent = Object::Create("parent");
  Object& child = Object::Create("child", &parent);
  KeepAcrossLoads(&child);
  EXPECT_TRUE(world.log().Contains(LogLevel::Error, "only root objects"));
  // The refused call changes nothing: the child stays under its parent.
  EXPECT_EQ(child.parent(), &parent);
}

class SceneWatcher : public Component {
 public:
  std::vector<std::string> changes;
  void Awake() override {
    // Passing the component as owner ties the listener to its lifetime. The lambda captures this,
    // so a call after the component is gone would use a dangling pointer.
    SceneManager::AddActiveSceneChangedListener(*this, [this](const Scene& from, const Scene& to) {
      changes.push_back(from.name + "->" + to.name);
    });
  }
};

TEST_F(Scenes, ActiveSceneChangedListenersHearEveryLoadWhileTheirOwnerLives) {
  Object& o = Object::Create("watcher");
  auto& w = o.AddComponent<SceneWatcher>();
  // Without this the first load would destroy the watcher together with the scene it was created
  // in.
  KeepAcrossLoads(&o);
  world.LoadScene("MainScene");
  world.Step(0.02f);
  world.LoadScene("Game");
  world.Step(0.02f);
  // "Untitled" is the name of the scene that a world has before its first load.
  EXPECT_THAT(w.changes, ElementsAre("Untitled->MainScene", "MainScene->Game"));
  Destroy(&o);
  world.LoadScene("MainScene");
  world.Step(0.02f);  // no listener left to call
}

TEST_F(Scenes, UnknownScenesAreRefusedAndTheCurrentSceneStays) {
  world.LoadScene("MainScene");
  world.Step(0.02f);
  world.LoadScene("Nowhere");
  world.LoadScene(7);
  // Both requests are rejected when made, not at the next frame. One has an unknown name, the
  // other an index beyond the two scenes, and each logs one error.
  EXPECT_FALSE(world.sceneLoadPending());
  world.Step(0.02f);
  EXPECT_EQ(world.activeScene().name, "MainScene");
  EXPECT_EQ(world.log().CountLevel(LogLevel::Error), 2);
}

}  // namespace
}  // namespace scramble::testing
