#pragma once
// One world with real physics and a walker made like the avatar's owner copy (body, capsule,
// ground sensing, the avatar's input component with its switch, the movement controller), for
// the obstacles that act on any body with a movement controller. The obstacles that ask the
// room who owns a body are tested on peers in a room (owned_pushes_test.cpp).

#include "runtime/PhysicsFixture.h"

#include "avatar/PlayerInput.h"
#include "platform/movement.h"
#include "platform/rendering.h"
#include "platform/touch.h"

#include <gmock/gmock.h>

#include <functional>
#include <optional>

namespace scramble::testing {

MATCHER_P2(NearVec, expected, tolerance, "") {
  *result_listener << "distance " << Distance(arg, expected);
  return Distance(arg, expected) <= tolerance;
}

class ObstacleTest : public PhysicsTest {
 protected:
  /// A walker standing at `feet`, its input switch `controls`.
  Object& Walker(const Vector3& feet, bool controls = true, const std::string& name = "walker") {
    Object& w = Object::Create(name);
    w.SetPosition(feet);
    w.AddComponent<Rigidbody>();
    w.AddComponent<CapsuleCollider>();
    w.AddComponent<GroundSensor>();
    w.AddComponent<PlayerInput>().useInput = controls;
    w.AddComponent<WalkerController>();
    return w;
  }
  static WalkerController& Controller(Object& w) { return *w.GetComponent<WalkerController>(); }
  ScriptedInput& input() { return TouchControls::Scripted(); }

  /// Steps single frames until `done` holds; false if `seconds` pass first.
  bool RunUntil(const std::function<bool()>& done, float seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.02f)); ++i) {
      Run(1);
      if (done()) return true;
    }
    return false;
  }
  /// Steps frames until the walker's momentum changes from zero; its momentum then (a grounded
  /// walker carries none, so that is the push it got), or nothing within `seconds`.
  std::optional<Vector3> NextPush(Object& walker, float seconds = 2) {
    WalkerController& c = Controller(walker);
    if (!RunUntil([&] { return SqrMagnitude(c.momentum()) > 1e-8f; }, seconds)) return std::nullopt;
    return c.momentum();
  }
  /// An object made from a template whose builder adds a T and sets its editor values, so that
  /// T's Awake sees them, as for a piece placed in a map.
  template <class T>
  T& Piece(const std::string& name, const Vector3& position, const std::function<void(Object&, T&)>& set,
           const Quaternion& rotation = IdentityRotation()) {
    Template t(name, [&](Object& root) { set(root, root.AddComponent<T>()); });
    return *Instantiate(t, position, rotation)->template GetComponent<T>();
  }
  /// A trigger box with a component of type T on it.
  template <class T>
  T& TriggerWith(const std::string& name, const Vector3& center, const Vector3& size) {
    return TriggerBox(name, center, size).template AddComponent<T>();
  }
};

}  // namespace scramble::testing

namespace scramble::testing {

/// Counts the "OnHit" messages its object receives.
class HitCounter : public Component {
 public:
  int hits = 0;
  void OnHit() { ++hits; }
  const MethodTable* Methods() const override {
    static const MethodTable table = MethodTable::Of<HitCounter>().Invokable("OnHit", &HitCounter::OnHit);
    return &table;
  }
};

/// Marks a hit-effect copy.
class HitEffect : public Component {};

inline Template HitEffectTemplate() {
  return Template("HitFx", [](Object& root) { root.AddComponent<HitEffect>(); });
}

}  // namespace scramble::testing
