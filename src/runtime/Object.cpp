/*
 * Builds and edits a world's object tree, caches world poses, attaches components and answers
 * searches by name, tag and type. A parent owns its children; a parentless object belongs to a
 * scene record or a prototype container. A pose change marks the subtree stale, and RefreshPose
 * recomputes it through the parents. Kept search results hold only because edits report
 * themselves: SubtreeChanged, ComponentChanged and EmptyObjectAdded raise hierarchyVersion, and
 * the first two also drop the finds by type that the edit touches.
 */
#include "runtime/World.h"

#include <atomic>
#include <functional>

namespace scramble {

Object::Object(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

Object::~Object() {
  // Components before children is irrelevant: both were told already (DestroyObjectNow).
  components_.clear();
  children_.clear();
}

// The object lives on the heap, so the returned reference stays good after ownership moves to its
// holder. Parentless objects made while a prototype is being built become inert and join no scene.
Object& Object::Create(std::string name, Object* parent) {
  World& world = parent ? parent->world() : World::Current();
  WorldImpl& w = world.impl();
  std::unique_ptr<Object> owned(new Object(world, std::move(name)));
  Object& o = *owned;
  if (parent) {
    o.parent_ = parent;
    o.inert_ = parent->inert_;
    parent->children_.push_back(std::move(owned));
    // A new object has no components, so finds by type still hold and only hierarchyVersion goes
    // up.
    w.EmptyObjectAdded();
  } else if (w.buildingPrototype > 0) {
    o.inert_ = true;
    w.prototypeStrays.push_back(std::move(owned));
  } else {
    w.AddRoot(std::move(owned), w.active.scene.handle);
  }
  return o;
}

bool Object::activeInHierarchy() const {
  if (inert_) return false;
  for (const Object* o = this; o; o = o->parent_) {
    if (!o->activeSelf_) return false;
  }
  return true;
}

void Object::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool before = activeInHierarchy();
  activeSelf_ = active;
  // Finds are dropped before OnHierarchyActiveChanged, so a search made from there cannot get a
  // list from before the switch.
  world_->impl().SubtreeChanged(*this);
  bool after = activeInHierarchy();
  if (before != after) world_->impl().OnHierarchyActiveChanged(*this, after);
}

Object& Object::root() {
  Object* o = this;
  while (o->parent_) o = o->parent_;
  return *o;
}

void Object::SetParent(Object* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  WorldImpl& w = world_->impl();
  // A loop in the tree would make every walk up parent_ endless. IsChildOf starts at the parent,
  // so the object itself needs its own test.
  if (parent && (parent == this || parent->IsChildOf(*this))) {
    w.Error("SetParent: \"" + parent->name() + "\" is \"" + name_ +
            "\" itself or one of its descendants; the hierarchy was left as it was");
    return;
  }
  if (parent && &parent->world() != world_) {
    w.Error("SetParent: \"" + name_ + "\" and its new parent belong to different worlds");
    return;
  }
  // Pose, activity and scene are read while the old parent chain still stands; once detached, the
  // object has another root and other world values.
  Vector3 pos = position();
  Quaternion rot = rotation();
  Vector3 scale = lossyScale();
  bool before = activeInHierarchy();
  int sceneHandle = root().sceneHandle_;
  std::unique_ptr<Object> owned = w.Detach(*this);
  if (!owned) return;
  if (parent) {
    parent_ = parent;
    PoseChanged();
    parent->children_.push_back(std::move(owned));
    w.SubtreeChanged(*this);
  } else {
    // A detached child stays in the scene it was in.
    w.AddRoot(std::move(owned), sceneHandle);
  }
  if (worldPositionStays) {
    SetPosition(pos);
    SetRotation(rot);
    Vector3 parentScale = parent_ ? parent_->lossyScale() : Vector3(1, 1, 1);
    // Undoes the parent's scale per axis: world scale 6 under parent scale 2 gives local 3. Where
    // the parent's scale is 0 no division is possible, and the world value 6 is stored as it is.
    localScale_ = Vector3(parentScale.x != 0 ? scale.x / parentScale.x : scale.x,
                          parentScale.y != 0 ? scale.y / parentScale.y : scale.y,
                          parentScale.z != 0 ? scale.z / parentScale.z : scale.z);
    PoseChanged();
  }
  bool after = activeInHierarchy();
  if (before != after) w.OnHierarchyActiveChanged(*this, after);
}

Object* Object::GetChild(std::size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

// Takes the first child of each name, inactive ones included, and never goes back to try a later
// sibling of the same name. Empty segments are skipped; a path without any name yields null.
Object* Object::FindChild(std::string_view path) const {
  const Object* at = this;
  while (!path.empty() && at) {
    std::size_t slash = path.find('/');
    std::string_view segment = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (segment.empty()) continue;
    const Object* next = nullptr;
    for (auto& child : at->children_) {
      if (child->name_ == segment) {
        next = child.get();
        break;
      }
    }
    at = next;
  }
  return const_cast<Object*>(at == this ? nullptr : at);
}

bool Object::IsChildOf(const Object& ancestor) const {
  for (const Object* o = parent_; o; o = o->parent_) {
    if (o == &ancestor) return true;
  }
  return false;
}

int Object::GetSiblingIndex() const {
  if (!parent_) return 0;
  for (std::size_t i = 0; i < parent_->children_.size(); ++i) {
    if (parent_->children_[i].get() == this) return static_cast<int>(i);
  }
  return 0;
}

Scene Object::scene() const {
  const Object* r = this;
  while (r->parent_) r = r->parent_;
  if (SceneRecord* rec = world_->impl().RecordOf(r->sceneHandle_)) return rec->scene;
  return Scene{};
}

// --- transform --------------------------------------------------------------------------------

void Object::RefreshPose() const {
  // Stale ancestors are refreshed first, so a valid pose implies valid poses all the way up.
  // Example: an unrotated parent at (10,0,0) with scale 2 puts a child at local (1,0,0) at world
  // (12,0,0).
  if (parent_) {
    const Object& p = *parent_;
    if (!p.poseValid_) p.RefreshPose();
    worldPosition_ = p.worldPosition_ + p.worldRotation_ * (p.worldScale_ * localPosition_);
    worldRotation_ = glm::normalize(p.worldRotation_ * localRotation_);
    worldScale_ = p.worldScale_ * localScale_;
  } else {
    worldPosition_ = localPosition_;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  poseValid_ = true;
}

void Object::InvalidatePose() {
  poseValid_ = false;
  ++poseStamp_;
  if (poseWatcher_) poseWatcher_->PoseStale(*this);
  // Children already stale are skipped: RefreshPose leaves no valid child under a stale parent, so
  // everything below them is stale too. Their watchers are not told again until the pose has been
  // refreshed.
  for (auto& child : children_) {
    if (child->poseValid_) child->InvalidatePose();
  }
}

void Object::SetPosition(const Vector3& p) {
  SetLocalPart(localPosition_, parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Object::SetRotation(const Quaternion& r) {
  Quaternion n = glm::normalize(r);
  // Solves parent * local = world for the local rotation; normalizing keeps rounding errors from
  // building up over many calls.
  SetLocalPart(localRotation_, parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * n) : n);
}

void Object::SetPositionAndRotation(const Vector3& p, const Quaternion& r) {
  SetPosition(p);
  SetRotation(r);
}

Vector3 Object::TransformPoint(const Vector3& local) const {
  return position() + rotation() * (lossyScale() * local);
}

// Undoes TransformPoint in reverse order. With position (10,0,0), no rotation and scale 2, world
// (14,0,0) gives (2,0,0). An axis of scale 0 has lost its coordinate and returns 0.
Vector3 Object::InverseTransformPoint(const Vector3& worldPoint) const {
  Vector3 s = lossyScale();
  Vector3 v = glm::inverse(rotation()) * (worldPoint - position());
  return Vector3(s.x != 0 ? v.x / s.x : 0, s.y != 0 ? v.y / s.y : 0, s.z != 0 ? v.z / s.z : 0);
}

Vector3 Object::InverseTransformDirection(const Vector3& worldDir) const {
  return glm::inverse(rotation()) * worldDir;
}

void Object::Translate(const Vector3& delta, bool local) {
  SetPosition(position() + (local ? rotation() * delta : delta));
}

void Object::Rotate(const Vector3& eulerDegrees, bool local) {
  Quaternion q = Euler(eulerDegrees);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (local) {
    SetLocalRotation(localRotation_ * q);
  } else {
    SetRotation(q * rotation());
  }
}

void Object::LookAt(const Vector3& worldPoint, const Vector3& up) {
  Vector3 dir = worldPoint - position();
  // Closer than 1e-6 units (1e-12 squared) there is no usable direction, so the rotation stays.
  if (SqrMagnitude(dir) < 1e-12f) return;
  SetRotation(LookRotation(dir, up));
}

void Object::WatchPose(PoseWatcher& watcher) {
  if (poseWatcher_ && poseWatcher_ != &watcher) {
    world_->impl().Error("WatchPose: \"" + name_ + "\" is watched by another watcher already");
    return;
  }
  poseWatcher_ = &watcher;
  // Watches are counted: a watcher that registers twice stays registered until it has called
  // UnwatchPose twice.
  ++poseWatches_;
  // A watched object is told of changes from a valid pose on.
  if (!poseValid_) RefreshPose();
}

void Object::UnwatchPose(PoseWatcher& watcher) {
  if (poseWatcher_ != &watcher || poseWatches_ == 0) return;
  if (--poseWatches_ == 0) poseWatcher_ = nullptr;
}

// --- components ---------------------------------------------------------------------------------

void Object::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.object_ = this;
  components_.push_back(std::move(component));
  if (inert_) return;
  WorldImpl& w = world_->impl();
  w.ComponentChanged(c);
  // In a build batch the component only queues up, so the rest of the batch can be attached before
  // it wakes.
  if (w.buildDepth > 0) {
    c.pendingAwake_ = true;
    w.pendingAwake.emplace_back(&c);
    return;
  }
  w.Activate(c);
}

void Object::SendMessage(std::string_view name) { SendMessageImpl(name, {}); }
void Object::SendMessage(std::string_view name, const Value& argument) {
  SendMessageImpl(name, ValueList{argument});
}

void Object::SendMessageImpl(std::string_view name, const ValueList& args) {
  WorldImpl& w = world_->impl();
  // Receivers are collected as Refs first, because a called method may add or destroy components.
  // Those gone by their turn are skipped, and those added meanwhile do not get the message.
  std::vector<Ref<Component>> receivers;
  for (auto& c : components_) receivers.emplace_back(c.get());
  for (auto& ref : receivers) {
    Component* c = ref.get();
    if (!c || c->gone_) continue;
    const MethodTable* table = c->Methods();
    const MethodTable::Entry* entry = table ? table->Find(name, MethodKind::Invokable) : nullptr;
    // Lacking the method is normal and stays silent; only wrong arguments are logged, and later
    // receivers still get their call.
    if (!entry) continue;
    if (!MethodTable::ArgumentsMatch(*entry, args)) {
      std::string given;
      for (std::size_t i = 0; i < args.size(); ++i) {
        given += (i ? ", " : "") + std::string(KindName(args[i].kind()));
      }
      w.Error("SendMessage(\"" + std::string(name) + "\") to \"" + name_ + "\": " + TypeName(*c) +
              "." + MethodTable::Signature(*entry) + " does not take (" + given + "); not called");
      continue;
    }
    entry->call(*c, args, CallInfo{});
  }
}

// --- finds ----------------------------------------------------------------------------------

namespace {

// Compares from the last segment upwards. "A/B" matches a B under an A at any depth; for "/A/B"
// the walk must also end above a root, so that A has no parent.
bool MatchesPath(const Object& o, const std::vector<std::string_view>& segments, bool anchored) {
  const Object* at = &o;
  for (std::size_t i = segments.size(); i-- > 0;) {
    if (!at || at->name() != segments[i]) return false;
    at = at->parent();
  }
  return !anchored || at == nullptr;
}

// Visits parents before children and leaves out the whole subtree of an inactive object. A
// visitor's true ends the search at all levels. The child count is read anew each round, as a
// visitor may add children.
template <class F>
bool VisitActive(Object& o, F& visit) {
  if (!o.activeSelf()) return false;
  if (visit(o)) return true;
  for (std::size_t i = 0; i < o.childCount(); ++i) {
    if (VisitActive(*o.GetChild(i), visit)) return true;
  }
  return false;
}

// The active scene comes before the kept one, so its matches win.
template <class F>
void VisitLoaded(WorldImpl& w, F visit) {
  for (SceneRecord* rec : {&w.active, &w.kept}) {
    // Copy: a visitor may create objects.
    std::vector<Object*> roots;
    for (auto& r : rec->roots) roots.push_back(r.get());
    for (Object* r : roots) {
      if (VisitActive(*r, visit)) return;
    }
  }
}

}  // namespace

void Object::SetName(std::string name) {
  name_ = std::move(name);
  ++world_->impl().renames;
}

Object* Object::Find(std::string_view path) {
  WorldImpl& w = World::Current().impl();
  // Callers look for the same few screens every frame, mostly in vain: while nothing in the
  // hierarchy changed and nothing was renamed, the answer is the one found last time.
  WorldImpl::FoundByName* kept = nullptr;
  for (WorldImpl::FoundByName& e : w.foundByName) {
    if (e.path == path) {
      kept = &e;
      break;
    }
  }
  // A kept null is an answer too. An outdated entry is not removed but refilled below for the same
  // path.
  if (kept && kept->version == w.hierarchyVersion && kept->renames == w.renames) return kept->found.get();
  Object* found = FindUncached(w, path);
  if (!kept) {
    if (w.foundByName.size() < WorldImpl::kFoundByNameKept) {
      kept = &w.foundByName.emplace_back();
    } else {
      // With all 16 entries taken, new paths replace them in turn: the 17th takes entry 0, the
      // 18th entry 1.
      kept = &w.foundByName[w.foundByNameNext];
      w.foundByNameNext = (w.foundByNameNext + 1) % WorldImpl::kFoundByNameKept;
    }
    kept->path.assign(path);
  }
  kept->version = w.hierarchyVersion;
  kept->renames = w.renames;
  kept->found = found;
  return found;
}

Object* Object::FindUncached(WorldImpl& w, std::string_view path) {
  bool anchored = !path.empty() && path.front() == '/';
  std::vector<std::string_view> segments;
  std::string_view rest = path;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view seg = rest.substr(0, slash);
    if (!seg.empty()) segments.push_back(seg);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
  }
  if (segments.empty()) return nullptr;
  Object* found = nullptr;
  VisitLoaded(w, [&](Object& o) {
    if (o.name() == segments.back() && MatchesPath(o, segments, anchored)) {
      found = &o;
      return true;
    }
    return false;
  });
  return found;
}

Object* Object::FindWithTag(std::string_view tag) {
  Object* found = nullptr;
  VisitLoaded(World::Current().impl(), [&](Object& o) {
    if (o.CompareTag(tag)) {
      found = &o;
      return true;
    }
    return false;
  });
  return found;
}

std::vector<Object*> Object::FindObjectsWithTag(std::string_view tag) {
  std::vector<Object*> out;
  VisitLoaded(World::Current().impl(), [&](Object& o) {
    if (o.CompareTag(tag)) out.push_back(&o);
    return false;
  });
  return out;
}

WorldImpl::FoundByType& WorldImpl::FindEntry(const std::type_info& key, bool (*matches)(Component*)) {
  // A type asked for the first time gets a null slot here, filled at once. The unique_ptr keeps
  // the entry's address fixed while `finds` grows, since foundByType, foundBySlot and findsOfClass
  // hold plain pointers to it.
  FoundByType*& entry = foundByType[&key];
  if (!entry) {
    entry = finds.emplace_back(std::make_unique<FoundByType>()).get();
    entry->matches = matches;
  }
  return *entry;
}

// Collects again only after a change dropped the entry. The result is the entry's own vector,
// which a later rebuild overwrites, so a caller that edits the hierarchy while looping needs a
// copy.
const std::vector<Component*>& WorldImpl::FoundItems(FoundByType& entry) {
  if (!entry.valid) {
    entry.items.clear();
    VisitLoaded(*this, [&](Object& o) {
      for (std::size_t i = 0; i < o.componentCount(); ++i) {
        Component* c = o.GetComponentAt(i);
        if (entry.Matches(*c)) entry.items.push_back(c);
      }
      return false;
    });
    entry.valid = true;
  }
  return entry.items;
}

const std::vector<Component*>& detail::ActiveComponentsWhere(const std::type_info& key,
                                                             bool (*matches)(Component*)) {
  WorldImpl& w = World::Current().impl();
  return w.FoundItems(w.FindEntry(key, matches));
}

// Numbers are shared by all worlds and threads. Relaxed order is enough, since only their
// uniqueness matters.
std::size_t detail::NewFindSlot() {
  static std::atomic<std::size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

const std::vector<Component*>& detail::ActiveComponentsAt(std::size_t slot, const std::type_info& key,
                                                          bool (*matches)(Component*)) {
  WorldImpl& w = World::Current().impl();
  // This world may meet a high number first, so the gap is filled with null. Only the first
  // request per slot pays for the hashed lookup.
  if (slot >= w.foundBySlot.size()) w.foundBySlot.resize(slot + 1, nullptr);
  WorldImpl::FoundByType*& entry = w.foundBySlot[slot];
  if (!entry) entry = &w.FindEntry(key, matches);
  return w.FoundItems(*entry);
}

bool WorldImpl::FoundByType::Matches(Component& c) {
  const std::type_info* kind = &typeid(c);
  for (const auto& [known, match] : classes) {
    if (known == kind) return match;
  }
  const bool match = matches(&c);
  classes.emplace_back(kind, match);
  return match;
}

void WorldImpl::DropFindsOf(Component& c) {
  ClassFinds& known = findsOfClass[&typeid(c)];
  // `finds` only grows, so `checked` marks how far this class was compared. If it was met with 3
  // finds and 2 came since, only entries 3 and 4 are tested now.
  while (known.checked < finds.size()) {
    FoundByType* entry = finds[known.checked++].get();
    if (entry->Matches(c)) known.matching.push_back(entry);
  }
  for (FoundByType* entry : known.matching) entry->valid = false;
}

namespace {
// One component of each concrete class in the subtree (classes told apart by their type_info
// object: a class with two of them is sampled twice, which is harmless).
void CollectClasses(Object& o, std::vector<Component*>& samples) {
  for (std::size_t i = 0; i < o.componentCount(); ++i) {
    Component* c = o.GetComponentAt(i);
    const std::type_info* kind = &typeid(*c);
    bool seen = false;
    for (Component* s : samples) seen = seen || &typeid(*s) == kind;
    if (!seen) samples.push_back(c);
  }
  for (std::size_t i = 0; i < o.childCount(); ++i) CollectClasses(*o.GetChild(i), samples);
}
}  // namespace

void WorldImpl::SubtreeChanged(Object& root) {
  // Raised even when there are no finds by type, because Find compares it too.
  ++hierarchyVersion;
  if (finds.empty()) return;
  classSamples.clear();
  // One sample per class is enough, as DropFindsOf goes by the class alone.
  CollectClasses(root, classSamples);
  for (Component* c : classSamples) DropFindsOf(*c);
}

void WorldImpl::ComponentChanged(Component& c) {
  ++hierarchyVersion;
  if (!finds.empty()) DropFindsOf(c);
}

std::vector<Component*> detail::ActiveComponents() {
  std::vector<Component*> out;
  VisitLoaded(World::Current().impl(), [&](Object& o) {
    for (std::size_t i = 0; i < o.componentCount(); ++i) out.push_back(o.GetComponentAt(i));
    return false;
  });
  return out;
}

void KeepAcrossLoads(Object* root) {
  if (!root) return;
  WorldImpl& w = root->world().impl();
  if (root->parent()) {
    w.Error("KeepAcrossLoads(\"" + root->name() +
            "\"): only root objects can be kept; detach it from its parent first");
    return;
  }
  if (root->sceneHandle_ == w.kept.scene.handle) return;
  // Until AddRoot takes it, `owned` is the sole owner of the object and its subtree.
  std::unique_ptr<Object> owned = w.Detach(*root);
  if (!owned) return;
  w.AddRoot(std::move(owned), w.kept.scene.handle);
}

}  // namespace scramble
