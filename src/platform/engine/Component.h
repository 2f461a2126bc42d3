#pragma once
/// `Component`: the base of every behaviour attached to an `Object`.
///
/// The engine calls the hooks in the frame order of `World::Step` (see World.h):
///   Awake        once, when the component exists and its object is first active
///   OnEnable     each time it becomes enabled and active (right after Awake the first time)
///   Start        once, before its first FixedUpdate or Update
///   FixedUpdate  every fixed step; Update and LateUpdate every frame
///   OnDisable    each time it stops being enabled and active (also before OnDestroy)
///   OnDestroy    once, when it is destroyed, if it was ever awakened
/// Physics callbacks arrive after each physics step; OnGUI once per frame after LateUpdate.
/// Components are created by `Object::AddComponent<T>()` and owned by their object.

#include "platform/engine/Methods.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scramble {

class Object;
class World;
class Collider;
struct Collision;

class Component : public LifeTracked {
 public:
  Component() = default;
  ~Component() override;

  /// The object this component is attached to.
  Object& object() const { return *object_; }
  World& world() const;

  /// A disabled component gets no frame hooks; its routines and scheduled calls go on.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  /// Enabled and its object active in the hierarchy, and not destroyed.
  bool isActiveAndEnabled() const { return live_; }

  // --- hooks -------------------------------------------------------------------------------
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnGUI() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnApplicationQuit() {}

  /// The methods of this class reachable by name (see Methods.h). None by default.
  virtual const MethodTable* Methods() const { return nullptr; }

  // --- scheduled calls (by method name, game time) ---------------------------------------
  /// Calls the invokable method `name` after `delay` seconds.
  void Invoke(std::string_view name, float delay);
  /// Calls `name` after `delay` seconds and then every `rate` seconds.
  void InvokeRepeating(std::string_view name, float delay, float rate);
  /// Cancels every scheduled call of this component, or those of one method.
  void CancelInvoke();
  void CancelInvoke(std::string_view name);
  bool IsInvoking() const;
  bool IsInvoking(std::string_view name) const;

  // --- routines --------------------------------------------------------------------------
  /// Starts a routine owned by this component; runs it at once up to its first wait.
  Coroutine StartCoroutine(Routine routine);
  void StopCoroutine(const Coroutine& routine);
  void StopAllCoroutines();

  // --- conveniences ----------------------------------------------------------------------
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  const std::string& name() const;
  bool CompareTag(std::string_view tag) const;

 private:
  friend class Object;
  friend class World;
  friend struct WorldImpl;
  friend void detail::ResumeRoutine(detail::RoutineState*);

  Object* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool pendingAwake_ = false;  // attached during a build; awakened when the build ends
  bool started_ = false;
  bool live_ = false;        // enabled, object active in hierarchy, awoken, not destroyed
  bool destroying_ = false;  // Destroy was called: goes at the end of the phase
  bool gone_ = false;        // OnDestroy has run
  int liveSlot_ = -1;        // index in the world's list of live components
  std::vector<detail::RoutinePtr> routines_;
};

}  // namespace scramble
