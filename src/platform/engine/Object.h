#pragma once
/// `Object`: a scene object with a name, a tag, an active flag, a transform and components.
///
/// Objects form a hierarchy: a parent owns its children, and destroying an object destroys its
/// descendants. Every object belongs to one scene (a child always to its root's). Positions are
/// local to the parent; the world-space accessors compose the parents' transforms.
/// Objects live in exactly one world and are used only on that world's thread.

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/math.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace scramble {

class World;
struct WorldImpl;

/// A loaded scene, or an invalid one. `handle` is unique for every load.
struct Scene {
  int handle = 0;
  std::string name;
  int buildIndex = -1;
  bool IsValid() const { return handle != 0; }
  friend bool operator==(const Scene& a, const Scene& b) { return a.handle == b.handle; }
};

/// Hears when the world pose of an object it watches goes stale: the object or a parent moved,
/// turned, was scaled or reparented. The runtime's physics watches the objects of colliders so
/// that colliders that never move cost nothing per step.
class PoseWatcher {
 public:
  virtual void PoseStale(Object& object) = 0;

 protected:
  ~PoseWatcher() = default;
};

class Object : public LifeTracked {
 public:
  /// Creates an empty active object in the current world's active scene (or under `parent`).
  static Object& Create(std::string name = "Object", Object* parent = nullptr);

  ~Object() override;

  World& world() const { return *world_; }

  const std::string& name() const { return name_; }
  void SetName(std::string name);
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  // --- active state ----------------------------------------------------------------------
  bool activeSelf() const { return activeSelf_; }
  /// Active itself and all its parents, and not an inert prototype.
  bool activeInHierarchy() const;
  /// Shows or hides the object and its subtree. Hiding ends the routines of its components
  /// (scheduled calls go on) and calls OnDisable; showing awakens components that never were.
  void SetActive(bool active);
  /// Destroy was called on it or a parent; it goes at the end of the current frame phase.
  bool isDestroying() const {
    for (const Object* o = this; o; o = o->parent_) {
      if (o->destroying_) return true;
    }
    return false;
  }

  // --- hierarchy -------------------------------------------------------------------------
  Object* parent() const { return parent_; }
  Object& root();
  /// Moves the object under `parent` (nullptr: a root of its current scene). With
  /// `worldPositionStays` the world pose is kept, otherwise the local pose.
  void SetParent(Object* parent, bool worldPositionStays = true);
  std::size_t childCount() const { return children_.size(); }
  Object* GetChild(std::size_t index) const;
  /// A descendant by relative path ("camera rig/cam"), inactive ones included; nullptr if none.
  Object* FindChild(std::string_view path) const;
  bool IsChildOf(const Object& ancestor) const;
  int GetSiblingIndex() const;
  Scene scene() const;

  // --- transform -------------------------------------------------------------------------
  const Vector3& localPosition() const { return localPosition_; }
  const Quaternion& localRotation() const { return localRotation_; }
  const Vector3& localScale() const { return localScale_; }
  // Setting a pose to the value it holds, bit for bit, changes nothing: the kept world poses,
  // the pose stamp and the watcher stay as they are.
  void SetLocalPosition(const Vector3& p) { SetLocalPart(localPosition_, p); }
  void SetLocalRotation(const Quaternion& r) { SetLocalPart(localRotation_, glm::normalize(r)); }
  void SetLocalScale(const Vector3& s) { SetLocalPart(localScale_, s); }
  Vector3 localEulerAngles() const { return EulerAngles(localRotation_); }
  void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Euler(degrees)); }

  // World-space pose, composed from the parents' and kept until this object or a parent moves.
  Vector3 position() const {
    if (!poseValid_) RefreshPose();
    return worldPosition_;
  }
  Quaternion rotation() const {
    if (!poseValid_) RefreshPose();
    return worldRotation_;
  }
  Vector3 lossyScale() const {
    if (!poseValid_) RefreshPose();
    return worldScale_;
  }
  /// Changes whenever the world pose may have changed (this object's or a parent's local pose,
  /// or its parent). Equal stamps read at two moments, with the pose read right after the
  /// first, mean the world pose is still the one read then.
  std::uint32_t poseStamp() const { return poseStamp_; }
  /// `watcher` hears of every change of this object's world pose from now until the matching
  /// UnwatchPose. An object has one watcher at a time; its watches are counted.
  void WatchPose(PoseWatcher& watcher);
  void UnwatchPose(PoseWatcher& watcher);
  Vector3 eulerAngles() const { return EulerAngles(rotation()); }
  void SetPosition(const Vector3& p);
  void SetRotation(const Quaternion& r);
  void SetEulerAngles(const Vector3& degrees) { SetRotation(Euler(degrees)); }
  void SetPositionAndRotation(const Vector3& p, const Quaternion& r);

  Vector3 forward() const { return rotation() * vec3::forward; }
  Vector3 right() const { return rotation() * vec3::right; }
  Vector3 up() const { return rotation() * vec3::up; }
  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(const Vector3& world) const;
  /// Moves by `delta` in world space (or in local axes when `local`).
  void Translate(const Vector3& delta, bool local = false);
  /// Rotates by Euler angles in degrees about the local axes (or world axes).
  void Rotate(const Vector3& eulerDegrees, bool local = true);
  /// Turns the forward axis towards a world point.
  void LookAt(const Vector3& worldPoint, const Vector3& up = vec3::up);

  // --- components ------------------------------------------------------------------------
  /// Adds a component. It is awakened at once if the object is active (and not while a
  /// template or scene is being built: then after the builder returns).
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  /// This object's component of type T, else the first in its descendants (depth first).
  /// Inactive descendants are skipped unless `includeInactive`.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy() && !inert_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : children_) {
      if (!includeInactive && !child->activeSelf_) continue;
      if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Object* o = this; o; o = o->parent_) {
      if (auto* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  std::size_t componentCount() const { return components_.size(); }
  Component* GetComponentAt(std::size_t i) const { return components_[i].get(); }

  // --- messages --------------------------------------------------------------------------
  /// Calls the invokable method `name` on every component of this object that has it.
  /// No receiver is required. A receiver whose method takes other arguments is skipped with an
  /// error log line.
  void SendMessage(std::string_view name);
  void SendMessage(std::string_view name, const Value& argument);

  // --- finds in the current world --------------------------------------------------------
  /// An active object by name, or by path ("qualified/eliminated": an object named
  /// "eliminated" whose parent is named "qualified"; a leading "/" anchors at a root).
  static Object* Find(std::string_view path);
  static Object* FindWithTag(std::string_view tag);
  static std::vector<Object*> FindObjectsWithTag(std::string_view tag);

 private:
  friend struct WorldImpl;
  friend class World;
  friend void KeepAcrossLoads(Object* root);
  explicit Object(World& world, std::string name);
  void Attach(std::unique_ptr<Component> component);
  void SendMessageImpl(std::string_view name, const ValueList& args);
  static Object* FindUncached(WorldImpl& w, std::string_view path);
  /// The local pose or the parent changed: the cached world poses of this subtree are stale.
  void PoseChanged() {
    if (poseValid_) InvalidatePose();
  }
  void InvalidatePose();
  void RefreshPose() const;
  template <class V>
  void SetLocalPart(V& part, const V& value) {
    if (std::memcmp(&part, &value, sizeof(V)) == 0) return;
    part = value;
    PoseChanged();
  }
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy() && !inert_) return;
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    for (auto& child : children_) child->CollectInChildren<T>(out, includeInactive);
  }

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool destroying_ = false;
  bool inert_ = false;  // part of a template's prototype: never awakened, never found
  int sceneHandle_ = 0;  // meaningful on roots
  Object* parent_ = nullptr;
  Vector3 localPosition_{0, 0, 0};
  Quaternion localRotation_{1, 0, 0, 0};
  Vector3 localScale_{1, 1, 1};
  // The world pose as last composed. Invalid implies invalid in every descendant, so marking a
  // subtree stale stops at the first object that already is.
  mutable Vector3 worldPosition_{0, 0, 0};
  mutable Quaternion worldRotation_{1, 0, 0, 0};
  mutable Vector3 worldScale_{1, 1, 1};
  mutable bool poseValid_ = false;
  std::uint32_t poseStamp_ = 0;
  std::uint32_t poseWatches_ = 0;
  PoseWatcher* poseWatcher_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<Object>> children_;
};

// --- lifetime ------------------------------------------------------------------------------
/// Destroys an object (and its subtree) at the end of the current frame phase, or `delay`
/// seconds of game time from now.
void Destroy(Object* object, float delay = 0);
void Destroy(Component* component, float delay = 0);
/// Keeps a root object and its descendants of this moment alive across scene loads.
void KeepAcrossLoads(Object* root);

// --- finds ---------------------------------------------------------------------------------
namespace detail {
/// Every component of an active object of a loaded scene, in hierarchy order.
std::vector<Component*> ActiveComponents();
/// The components of `ActiveComponents()` for which `matches` holds, in the same order. Kept
/// per world and key until the hierarchy changes (objects or components added or removed,
/// shown or hidden, reparented, a scene loaded), so that finds by type every frame stay cheap.
/// The list is valid until the next change; copy it before changing the hierarchy.
const std::vector<Component*>& ActiveComponentsWhere(const std::type_info& key, bool (*matches)(Component*));
template <class T>
bool IsA(Component* c) {
  return dynamic_cast<T*>(c) != nullptr;
}
/// A process-wide number for a type's finds.
std::size_t NewFindSlot();
/// `ActiveComponentsWhere(key, matches)` reached through the type's number `slot`.
const std::vector<Component*>& ActiveComponentsAt(std::size_t slot, const std::type_info& key,
                                                  bool (*matches)(Component*));
/// `ActiveComponentsWhere` for the components of type T, without hashing anything.
template <class T>
const std::vector<Component*>& ActiveComponentsOf() {
  static const std::size_t slot = NewFindSlot();
  return ActiveComponentsAt(slot, typeid(T), &IsA<T>);
}
/// A component that `IsA<T>`, as a T: a plain downcast for component classes, a cross cast for
/// interfaces that components implement.
template <class T>
T* FoundAs(Component* c) {
  if constexpr (std::is_base_of_v<Component, T>) {
    return static_cast<T*>(c);
  } else {
    return dynamic_cast<T*>(c);
  }
}
}  // namespace detail

/// The first component of type T on an active object of a loaded scene.
template <class T>
T* FindObjectOfType() {
  const std::vector<Component*>& found = detail::ActiveComponentsOf<T>();
  return found.empty() ? nullptr : detail::FoundAs<T>(found.front());
}
/// Every component of type T on active objects of loaded scenes, in hierarchy order.
template <class T>
std::vector<T*> FindObjectsOfType() {
  const std::vector<Component*>& found = detail::ActiveComponentsOf<T>();
  std::vector<T*> out;
  out.reserve(found.size());
  for (Component* c : found) out.push_back(detail::FoundAs<T>(c));
  return out;
}

/// How many components `FindObjectsOfType<T>()` would list, without making the list.
template <class T>
std::size_t CountObjectsOfType() {
  return detail::ActiveComponentsOf<T>().size();
}

// --- Component conveniences defined here, where Object is complete -------------------------
template <class T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return object_->GetComponentInChildren<T>(includeInactive);
}
inline World& Component::world() const { return object_->world(); }
inline const std::string& Component::name() const { return object_->name(); }
inline bool Component::CompareTag(std::string_view tag) const { return object_->CompareTag(tag); }

}  // namespace scramble
