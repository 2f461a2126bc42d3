#pragma once
// Turns the contact manifolds of each physics step into trigger enter/exit and collision-enter
// calls. Pairs are kept sorted by (lower collider id, higher id, kind), so the calls of a step
// happen in the same order on every run: exits first, then trigger enters, then collisions.
//
// Calls go to the components of each collider's object and of its body's object. Every call
// is guarded: a collider disabled or destroyed by an earlier call of the same step gets no
// later enter, and a pair whose enter was never delivered gets no exit.

#include "platform/physics.h"
#include "runtime/physics/Proxies.h"

#include <cstdint>
#include <vector>

class btPersistentManifold;

namespace scramble::detail {

class ContactTracker {
 public:
  enum class Kind : std::uint8_t { Trigger = 0, Collision = 1 };

  /// Starts collecting the touches of a step.
  void Begin();
  /// One touching point. `a` is the collider on the manifold's first body; `normalOnB` points
  /// from b's surface towards a (Bullet's convention). Velocities are the bodies' at contact.
  void AddPoint(const ColliderProxy& a, const ColliderProxy& b, Kind kind, const btVector3& pointA,
                const btVector3& pointB, const btVector3& normalOnB, float distance,
                const Vector3& velocityA, const Vector3& velocityB);
  /// Compares the step's touches with the previous step's and calls the components.
  void End();
  /// A collider left the physics world: its pairs end now, with exit calls for triggers.
  void Remove(std::uint32_t colliderId, bool notify = true);
  /// Forgets every pair without calls (the world is going away).
  void Clear();

  std::size_t pairCount() const { return current_.size(); }

 private:
  static constexpr int kMaxContacts = 4;

  struct Contact {
    Vector3 point;
    Vector3 normal;  // from b towards a
    float separation;
  };
  struct Touch {
    std::uint32_t a, b;
    Kind kind;
    const ColliderProxy* pa;
    const ColliderProxy* pb;
    Vector3 velocityA, velocityB;
    int count = 0;
    Contact contacts[kMaxContacts];
  };
  struct Side {
    std::uint32_t id = 0;
    Ref<Collider> collider;
    Ref<Rigidbody> body;
    Ref<Object> bodyObject;
  };
  struct Pair {
    std::uint32_t a, b;
    Kind kind;
    Side sa, sb;
    bool entered = false;
  };
  struct Enter {
    std::uint32_t a, b;
    Kind kind;
    std::size_t touch;  // index in touches_
  };

  static Side MakeSide(const ColliderProxy& p);
  static bool Registered(const Side& side);
  template <class Call>
  static void DeliverTo(const Side& side, Call&& call);
  static void DeliverTriggerExit(const Pair& pair);
  void DeliverEnter(const Enter& enter);
  Pair* FindPair(std::uint32_t a, std::uint32_t b, Kind kind);

  std::vector<Touch> touches_;
  std::vector<Touch> sorted_;                              // touches_ in key order, reused
  std::vector<std::size_t> order_;                         // indices into touches_, scratch
  std::vector<Pair> current_;
  std::vector<Pair> next_;
  std::vector<Pair> exits_;
  std::vector<Enter> enters_;
};

}  // namespace scramble::detail
