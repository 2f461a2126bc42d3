// Scene loading, the content registry, templates and prototypes.
#include "runtime/World.h"

#include <algorithm>

namespace scramble {

// Handle 0 matches neither record: nextSceneHandle starts at 1 and kept uses -1. A handle from
// before the last load gives null too, since active takes a new number with each load.
SceneRecord* WorldImpl::RecordOf(int handle) {
  if (handle == 0) return nullptr;
  if (handle == active.scene.handle) return &active;
  if (handle == kept.scene.handle) return &kept;
  return nullptr;
}

// Takes ownership of o. A handle that RecordOf does not know falls back to the active scene, so
// the object always ends up owned. The reference is taken before the move, because o is empty
// afterwards and SubtreeChanged still needs the root.
void WorldImpl::AddRoot(std::unique_ptr<Object> o, int sceneHandle) {
  SceneRecord* rec = RecordOf(sceneHandle);
  if (!rec) rec = &active;
  o->parent_ = nullptr;
  o->PoseChanged();
  o->sceneHandle_ = rec->scene.handle;
  Object& root = *o;
  rec->roots.push_back(std::move(o));
  SubtreeChanged(root);
}

// World::Step calls this once near the start of a frame, so a LoadScene made by a component's
// update takes effect in the next frame. pendingLoad is cleared before any hook runs; a LoadScene
// called during this load is therefore kept for the next frame.
void WorldImpl::LoadPendingScene() {
  if (!pendingLoad) return;
  const Content::SceneEntry& entry = *pendingLoad;
  pendingLoad = nullptr;
  Scene previous = active.scene;

  // The old scene goes, with its hooks; what its OnDestroy calls create goes with it.
  for (int guard = 0; guard < 8 && !active.roots.empty(); ++guard) {
    // Each pass picks up the roots that hooks of the pass before it created. The limit of eight
    // passes keeps objects that respawn themselves on destruction from holding the load forever.
    for (auto& root : active.roots) MarkDestroy(*root);
    FlushDestroys();
  }
  active.roots.clear();
  // Cached finds hold raw Component pointers, so all of them must be invalid before the new
  // scene's builder can search.
  HierarchyChanged();

  // Reloading the same entry gives a new handle as well, so handles can tell the two loads apart.
  active.scene = Scene{nextSceneHandle++, entry.name, entry.buildIndex};
  {
    // The inner block ends the batch, and with it awakens the components, before services and
    // listeners hear of the scene.
    BuildBatch batch(*this);
    entry.build();
  }
  for (auto& [key, service] : world.services()) service->OnSceneLoaded(active.scene);

  // Entries with a dead owner go first, then a copy is walked, because a listener may add or
  // remove listeners while it runs. The owner is tested again in the loop since an earlier
  // listener may have destroyed it.
  std::erase_if(sceneListeners, [](const auto& l) { return !l.first; });
  auto listeners = sceneListeners;
  for (auto& [owner, listener] : listeners) {
    if (owner) listener(previous, active.scene);
  }
  FlushDestroys();
}

// --- World scene API ----------------------------------------------------------------------

Scene World::activeScene() const { return impl_->active.scene; }
bool World::sceneLoadPending() const { return impl_->pendingLoad != nullptr; }

// Only records the request. A second valid request before the load replaces the first; an unknown
// name leaves the earlier one standing.
void World::LoadScene(std::string_view name) {
  const Content::SceneEntry* entry = content().FindScene(name);
  if (!entry) {
    impl_->Error("LoadScene(\"" + std::string(name) + "\"): no scene of that name in the content");
    return;
  }
  impl_->pendingLoad = entry;
}

void World::LoadScene(int buildIndex) {
  const Content::SceneEntry* entry = content().FindScene(buildIndex);
  if (!entry) {
    impl_->Error("LoadScene(" + std::to_string(buildIndex) + "): no scene at that build index");
    return;
  }
  impl_->pendingLoad = entry;
}

namespace SceneManager {
void LoadScene(std::string_view name) { World::Current().LoadScene(name); }
void LoadScene(int buildIndex) { World::Current().LoadScene(buildIndex); }
Scene GetActiveScene() { return World::Current().activeScene(); }
int sceneCountInBuildSettings() { return World::Current().content().sceneCount(); }
void AddActiveSceneChangedListener(Component& owner, ActiveSceneChanged listener) {
  owner.world().impl().sceneListeners.emplace_back(Ref<Component>(&owner), std::move(listener));
}
void RemoveActiveSceneChangedListeners(Component& owner) {
  std::erase_if(owner.world().impl().sceneListeners,
                [&](const auto& l) { return l.first.get() == &owner || !l.first; });
}
}  // namespace SceneManager

// --- content --------------------------------------------------------------------------------

void Content::AddTemplate(std::string path, Template templ) {
  templates_[std::move(path)] = std::move(templ);
}

// The build index is the position in scenes_: the first scene added gets 0, the next 1. Names are
// not checked for duplicates, and FindScene by name returns the earliest match.
int Content::AddScene(std::string name, SceneBuilder build) {
  int index = static_cast<int>(scenes_.size());
  scenes_.push_back(SceneEntry{std::move(name), index, std::move(build)});
  return index;
}

const Template* Content::FindTemplate(std::string_view path) const {
  auto it = templates_.find(path);
  return it == templates_.end() ? nullptr : &it->second;
}

const Content::SceneEntry* Content::FindScene(std::string_view name) const {
  for (auto& s : scenes_) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

const Content::SceneEntry* Content::FindScene(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size())) return nullptr;
  return &scenes_[buildIndex];
}

std::vector<std::string> Content::templatePaths() const {
  std::vector<std::string> out;
  for (auto& [path, t] : templates_) out.push_back(path);
  return out;
}

// A missing path logs an error and yields an empty Template, which Instantiate answers with null,
// so the mistake surfaces without a crash here.
Template Resources::Load(std::string_view path) {
  World& world = World::Current();
  if (const Template* t = world.content().FindTemplate(path)) return *t;
  world.impl().Error("Resources.Load(\"" + std::string(path) + "\"): no template at that path");
  return Template{};
}

// --- templates ------------------------------------------------------------------------------

namespace {
// The pose is set before the batch ends so that Awake and OnEnable see it.
Object* InstantiateAt(const Template& templ, Object* parent, const Vector3* position,
                      const Quaternion* rotation) {
  World& world = parent ? parent->world() : World::Current();
  WorldImpl& w = world.impl();
  if (!templ) {
    w.Error("Instantiate: the template is empty (a missing resource or an unset field)");
    return nullptr;
  }
  // What the builder attaches awakens when this batch ends at return, unless an outer batch is
  // open, such as a scene's build; then it waits for that one.
  BuildBatch batch(w);
  Object& root = Object::Create(templ.name(), parent);
  templ.builder()(root);
  // Only position is tested, so a caller must pass both pointers or neither, as the two
  // Instantiate overloads do.
  if (position) root.SetPositionAndRotation(*position, *rotation);
  return &root;
}
}  // namespace

Object* Instantiate(const Template& templ, const Vector3& position, const Quaternion& rotation,
                    Object* parent) {
  return InstantiateAt(templ, parent, &position, &rotation);
}

Object* Instantiate(const Template& templ, Object* parent) {
  return InstantiateAt(templ, parent, nullptr, nullptr);
}

std::unique_ptr<Object> WorldImpl::MakeInertRoot(std::string rootName) {
  std::unique_ptr<Object> root(new Object(world, std::move(rootName)));
  root->inert_ = true;
  return root;
}

// Builds one inert object tree per template id on first request and returns the same one
// afterwards. The world owns it until its destructor clears prototypes.
Object* detail::Prototype(const Template& templ) {
  if (!templ) return nullptr;
  WorldImpl& w = World::Current().impl();
  auto it = w.prototypes.find(templ.id());
  if (it != w.prototypes.end()) return it->second.get();
  std::unique_ptr<Object> root = w.MakeInertRoot(templ.name());
  Object& r = *root;
  // Stored before the builder runs, so a builder that asks for its own prototype gets the
  // unfinished root instead of recursing without end. The reference r survives a rehash, because
  // the map holds only the pointer.
  w.prototypes.emplace(templ.id(), std::move(root));
  // A counter and not a flag, since a builder may request another template's prototype: it then
  // goes 1, 2, 1, 0.
  ++w.buildingPrototype;
  templ.builder()(r);
  --w.buildingPrototype;
  return &r;
}

}  // namespace scramble
