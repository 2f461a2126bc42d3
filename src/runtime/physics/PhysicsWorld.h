#pragma once
// `PhysicsWorld`: one Bullet dynamics world per World, as a world service.
//
// Colliders and bodies register from their OnEnable and leave from their OnDisable. Building
// the Bullet objects waits for the next `Flush` (at the start of every fixed step and of every
// query), so that a hierarchy made in one go is built once, after all of its components exist.
//
// Each fixed step (right after FixedUpdate):
//   1. flush registrations and changes;
//   2. objects to Bullet: static colliders and triggers whose object moved, turned or was
//      scaled; kinematic bodies follow their object (Bullet derives their velocity); dynamic
//      bodies whose object a script moved are teleported; pending forces are applied;
//   3. one Bullet step of the fixed time step;
//   4. Bullet to objects: dynamic bodies write their pose to their object;
//   5. contact and trigger calls (ContactTracker).

#include "platform/physics.h"
#include "runtime/physics/Broadphase.h"
#include "runtime/physics/PhysicsOverrides.h"
#include "runtime/physics/ContactTracker.h"
#include "runtime/physics/Proxies.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace scramble {

namespace detail {
class StepWorld;
}

class PhysicsWorld final : public WorldService {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;

  /// The world's physics, made on first use.
  static PhysicsWorld& Of(World& world) { return world.Service<PhysicsWorld>(); }

  // --- registration, from the components' hooks -------------------------------------------
  void Register(Collider& collider);
  /// Takes the collider out; its trigger overlaps end with exit calls unless `notify` is false.
  void Unregister(Collider& collider, bool notify = true);
  /// The collider's shape or settings changed: rebuild it at the next flush.
  void Invalidate(Collider& collider);
  void Register(Rigidbody& body);
  void Unregister(Rigidbody& body);
  /// The body's settings changed (mass, kinematic, constraints, ...): rebuild at the next flush.
  void Invalidate(Rigidbody& body);
  /// The body has forces or moves waiting for the next flush.
  void MarkPending(Rigidbody& body);

  /// Builds whatever registrations and changes are waiting.
  void Flush();

  // --- queries ----------------------------------------------------------------------------
  struct RayFilter {
    QueryTriggers triggers = QueryTriggers::Collide;
    const Rigidbody* ignoreBody = nullptr;  ///< skip this body's colliders, solid and trigger
  };
  bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
               const RayFilter& filter);
  bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit) {
    return Raycast(origin, direction, maxDistance, hit, RayFilter{});
  }

  Vector3 gravity() const { return gravity_; }
  void SetGravity(const Vector3& gravity);

  /// The solid contacts of a body in the last step (points and normals towards the body), for
  /// controllers that steer around what they touch. Empty for a body not in the world.
  static std::span<const detail::BodyProxy::Contact> Contacts(const Rigidbody& body);

  /// The Bullet body of a registered, built Rigidbody, else nullptr.
  static btRigidBody* BulletBody(const Rigidbody& body);

  // --- the frame --------------------------------------------------------------------------
  void OnFixedStep(float dt) override;

  // --- for tests and benchmarks -----------------------------------------------------------
  std::size_t colliderCount() const { return colliders_.size(); }
  std::size_t bodyCount() const { return bodies_.size(); }
  std::size_t pairCount() const { return tracker_.pairCount(); }
  int stepCount() const { return steps_; }
  btDiscreteDynamicsWorld& dynamics() { return *dynamics_; }

 private:
  using ColliderProxy = detail::ColliderProxy;
  using BodyProxy = detail::BodyProxy;

  void BuildCollider(ColliderProxy& p);
  void UnbuildCollider(ColliderProxy& p);
  void RebuildBody(BodyProxy& b);
  void ApplyPending(BodyProxy& b);
  void MarkSubtreeColliders(Object& root);
  BodyProxy* FindBodyFor(const Collider& collider) const;
  btTransform ColliderWorldPose(const ColliderProxy& p) const;
  btTransform LocalPoseInBody(const ColliderProxy& p, const BodyProxy& b) const;
  void BalanceStaticTree();
  void ListBodies();
  void SyncBeforeStep();
  void SyncAfterStep();
  void CollectContacts();
  const ColliderProxy* ResolveCollider(const btCollisionObject* object, int childIndex) const;
  Vector3 ContactVelocity(const ColliderProxy& p) const;
  void RemoveFromList(std::vector<ColliderProxy*>& list, ColliderProxy* p);
  // The registered colliders of one object, told when its pose goes stale.
  struct ObjectWatch final : PoseWatcher {
    PhysicsWorld* physics = nullptr;
    ColliderProxy* colliders = nullptr;  // chained through nextOnObject
    void PoseStale(Object& object) override;
  };

  World& world_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btCollisionAlgorithmCreateFunc> sphereBox_, boxSphere_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;
  detail::Broadphase* ownBroadphase_;  // broadphase_, when it is ours (see PhysicsOverrides)
  detail::StepWorld* stepWorld_;       // dynamics_, when it is ours
  bool bodiesChanged_ = true;     // bodies came, went or were rebuilt since the last step

  std::vector<std::unique_ptr<ColliderProxy>> colliders_;
  std::vector<std::unique_ptr<BodyProxy>> bodies_;
  // Registered colliders by object (chained through nextOnObject), and the built ones whose
  // object's pose went stale since the last step: only these are looked at before a step.
  std::unordered_map<const Object*, std::unique_ptr<ObjectWatch>> onObject_;
  std::vector<ColliderProxy*> stale_;
  const Object* writing_ = nullptr;  // the body object whose pose the step is writing back
  std::vector<ColliderProxy*> staleScratch_;
  std::uint32_t nextId_ = 1;
  bool dirty_ = false;
  bool flushing_ = false;
  Vector3 gravity_{0, -9.81f, 0};
  detail::ContactTracker tracker_;
  int steps_ = 0;
  // Static colliders built since the broadphase's resting tree was last rebuilt, and fixed
  // steps since the last of them was built.
  static constexpr int kStaticBalanceBatch = 32;
  static constexpr int kStaticSettleSteps = 2;
  int staticsSinceBalance_ = 0;
  int stepsSinceStaticBuild_ = 0;
};

}  // namespace scramble
