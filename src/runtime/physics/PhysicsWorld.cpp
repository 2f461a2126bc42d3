// A world's physics: Bullet's world and its settings, and the order of one fixed step.

#include "runtime/physics/PhysicsWorld.h"

#include "runtime/physics/BulletMath.h"
#include "runtime/physics/StepWorld.h"

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>

#include <atomic>

namespace scramble {

using detail::ColliderProxy;

namespace {

// How many of its last moves a moving proxy's broadphase box reaches ahead.
constexpr float kStandInLookahead = 8;
constexpr float kBodyLookahead = 4;

/// Bullet's default pools hold 4096 manifolds and 4096 pair algorithms (4.4 MB a world), made
/// in full with the world; beyond them Bullet takes from the heap. Remote copies touch only
/// bodies, so a peer's world holds a few manifolds most of the time and 76 at the most in whole
/// 30-player matches (a fruit round): small pools keep the common case off the heap without
/// holding 140 kB a world (4 MB of a 30-player simulation) that the heap would give back.
btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 16;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 16;
  return info;
}

std::atomic<bool> gOwnBroadphase{true};
std::atomic<bool> gOwnStepWorld{true};

std::unique_ptr<btDbvtBroadphase> MakeBroadphase() {
  if (gOwnBroadphase) return std::make_unique<detail::Broadphase>();
  return std::make_unique<btDbvtBroadphase>();
}

std::unique_ptr<btDiscreteDynamicsWorld> MakeDynamics(btCollisionDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                                                      btConstraintSolver* solver, btCollisionConfiguration* config) {
  if (gOwnStepWorld) return std::make_unique<detail::StepWorld>(dispatcher, broadphase, solver, config);
  return std::make_unique<btDiscreteDynamicsWorld>(dispatcher, broadphase, solver, config);
}

}  // namespace

void SetPhysicsOverrides(const PhysicsOverrides& overrides) {
  gOwnBroadphase = overrides.broadphase;
  gOwnStepWorld = overrides.stepWorld;
}

PhysicsOverrides CurrentPhysicsOverrides() { return PhysicsOverrides{gOwnBroadphase, gOwnStepWorld}; }

PhysicsWorld::PhysicsWorld(World& world)
    : world_(world),
      config_(std::make_unique<btDefaultCollisionConfiguration>(PoolSizes())),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
      broadphase_(MakeBroadphase()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      dynamics_(MakeDynamics(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get())),
      ownBroadphase_(dynamic_cast<detail::Broadphase*>(broadphase_.get())),
      stepWorld_(dynamic_cast<detail::StepWorld*>(dynamics_.get())) {
  // A sphere against a box is met in closed form, one point, instead of by Bullet's general
  // convex test (its default leaves the closed form out): fruit rolling over floors is most of
  // the narrow phase of a fruit round.
  sphereBox_ = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
  boxSphere_ = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
  boxSphere_->m_swapped = true;
  dispatcher_->registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, sphereBox_.get());
  dispatcher_->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, boxSphere_.get());
  // The solver stops iterating once its corrections have settled (the sum of their squares
  // under 1e-7: about 3e-4 newton-seconds) instead of always running all ten rounds: a
  // body resting on a floor settles in one or two.
  dynamics_->getSolverInfo().m_leastSquaresResidualThreshold = 1e-7f;
  dynamics_->setGravity(ToBt(gravity_));
  // A stand-in's box reaches eight of its last moves ahead: it pairs only with the few bodies
  // of the world, and a walking player is put back into the broadphase every few steps instead
  // of every step. Everything else that moves (bodies, and colliders and triggers that scripts
  // move) reaches four.
  if (ownBroadphase_) {
    ownBroadphase_->SetLookahead(detail::kGroupStandIn, kStandInLookahead);
    for (int group : {detail::kGroupStatic, detail::kGroupDynamic, detail::kGroupKinematic,
                      detail::kGroupStaticTrigger, detail::kGroupBodyTrigger}) {
      ownBroadphase_->SetLookahead(group, kBodyLookahead);
    }
  }
  // Static colliders are kept asleep; we update their bounds ourselves when they move.
  dynamics_->setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
  tracker_.Clear();
  // Components normally leave first (the world destroys objects before services); detach any
  // that did not so that they do not point at freed records.
  for (auto& b : bodies_) {
    if (b->inWorld) dynamics_->removeRigidBody(b->body.get());
    if (b->rigidbody) b->rigidbody->proxy_ = nullptr;
  }
  for (auto& c : colliders_) {
    if (c->object) dynamics_->removeCollisionObject(c->object.get());
    if (c->collider) {
      auto watch = onObject_.find(&c->collider->object());
      if (watch != onObject_.end()) c->collider->object().UnwatchPose(*watch->second);
      c->collider->proxy_ = nullptr;
    }
  }
}

// --- the step -------------------------------------------------------------------------------

void PhysicsWorld::OnFixedStep(float dt) {
  if (!(dt > 0)) return;
  Flush();
  SyncBeforeStep();
  Flush();  // scale changes found while synchronising
  ListBodies();
  dynamics_->stepSimulation(dt, 0);
  ++steps_;
  BalanceStaticTree();
  SyncAfterStep();
  CollectContacts();
  tracker_.End();
}

void PhysicsWorld::ListBodies() {
  if (!stepWorld_ || !bodiesChanged_) return;
  bodiesChanged_ = false;
  std::vector<btRigidBody*>& list = stepWorld_->bodies;
  list.clear();
  for (auto& b : bodies_) {
    if (b->inWorld) list.push_back(b->body.get());
  }
}

void PhysicsWorld::BalanceStaticTree() {
  // The broadphase moves a collider that stayed put for a step into its tree of resting
  // proxies, one insertion at a time; a map's floor of a thousand plates inserted in order
  // makes that tree three times as deep as it need be, and every ray, probe and moving body
  // walks it. Once a batch of new static colliders has settled there, the tree is rebuilt.
  if (staticsSinceBalance_ == 0 || ++stepsSinceStaticBuild_ < kStaticSettleSteps) return;
  if (staticsSinceBalance_ >= kStaticBalanceBatch) broadphase_->m_sets[1].optimizeTopDown();
  staticsSinceBalance_ = 0;
}

}  // namespace scramble
