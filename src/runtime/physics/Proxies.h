#pragma once
// The physics world's records of registered colliders and bodies, with the Bullet objects that
// stand for them. A record lives from the component's OnEnable to its OnDisable; the component
// points at its record and the record back at the component.

#include "platform/physics.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace scramble::detail {

struct BodyProxy;

/// An object's pose stamp as last read, or none read yet.
constexpr std::uint64_t kNoStamp = ~std::uint64_t{0};

/// Tags stored in btCollisionObject::userIndex to tell what its user pointer is.
enum ProxyTag : int { kTagNone = 0, kTagCollider = 1, kTagBody = 2 };

/// Broadphase groups. Only pairs that can give a call or a response are ever made:
/// - static colliders never pair with each other;
/// - a kinematic body's solid contact with a static collider or another kinematic body is
///   neither solved nor reported, so those pairs are not made (its trigger overlaps are);
/// - stand-in bodies pair only with dynamic and kinematic bodies (not with static colliders,
///   triggers or each other).
enum FilterGroup : int {
  kGroupStatic = 1,         // static solid colliders
  kGroupDynamic = 2,        // dynamic bodies
  kGroupStandIn = 4,        // stand-in bodies (kinematic)
  kGroupKinematic = 8,      // other kinematic bodies
  kGroupStaticTrigger = 16, // static triggers
  kGroupBodyTrigger = 32,   // triggers riding on a body
};
constexpr int kMaskStatic = kGroupDynamic | kGroupBodyTrigger;
constexpr int kMaskDynamic = kGroupStatic | kGroupDynamic | kGroupStandIn | kGroupKinematic | kGroupStaticTrigger |
                             kGroupBodyTrigger;
constexpr int kMaskStandIn = kGroupDynamic | kGroupKinematic;
constexpr int kMaskKinematic = kGroupDynamic | kGroupStandIn | kGroupStaticTrigger | kGroupBodyTrigger;
constexpr int kMaskStaticTrigger = kGroupDynamic | kGroupKinematic | kGroupBodyTrigger;
constexpr int kMaskBodyTrigger = kGroupStatic | kGroupDynamic | kGroupKinematic | kGroupStaticTrigger | kGroupBodyTrigger;

struct ColliderProxy {
  Collider* collider = nullptr;  // valid while registered
  Object* owner = nullptr;       // the collider's object, read without going through it
  std::uint32_t id = 0;          // unique per registration, never reused in a world
  std::size_t slot = 0;          // index in the world's collider list

  bool dirty = true;             // (re)build at the next flush
  bool built = false;
  bool trigger = false;          // as built
  BodyProxy* body = nullptr;     // as built; null: static
  ShapeDesc scaled;              // the shape in world units, as built
  Vector3 scale{1, 1, 1};        // lossy scale the shape was built for
  std::uint64_t poseStamp = kNoStamp;  // the object's pose stamp when its pose was last read
  bool queued = false;                  // in the world's list of colliders whose object moved
  ColliderProxy* nextOnObject = nullptr;  // the next registered collider of the same object
  std::unique_ptr<btCollisionShape> shape;

  // Standalone collision object: static colliders and every trigger.
  std::unique_ptr<btCollisionObject> object;
  Vector3 objectPosition{0, 0, 0};  // the object's pose as last synchronised
  Quaternion objectRotation{1, 0, 0, 0};

  // Solid collider of a body: its place in the body's compound shape.
  int childIndex = -1;
  btTransform local = btTransform::getIdentity();  // pose relative to the body

  bool standalone() const { return object != nullptr; }
};

struct BodyProxy {
  Rigidbody* rigidbody = nullptr;  // valid while registered
  Object* owner = nullptr;         // the body's object
  std::uint32_t id = 0;
  std::size_t slot = 0;

  bool dirty = true;    // rebuild the compound and mass properties at the next flush
  bool inWorld = false;
  bool direct = false;  // the body's shape is its one solid collider's shape, not the compound
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderProxy*> solids;    // in compound child order
  std::vector<ColliderProxy*> triggers;  // attached trigger colliders (standalone objects)

  // The object's pose as this world last left it: a different pose means a script moved it.
  Vector3 writtenPosition{0, 0, 0};
  Quaternion writtenRotation{1, 0, 0, 0};
  std::uint64_t writtenStamp = kNoStamp;  // the object's pose stamp when it held the written pose

  /// A solid contact of the last step, as the body sees it.
  struct Contact {
    Vector3 point;
    Vector3 normal;  // from the other collider towards this body
  };
  static constexpr int kMaxContacts = 8;
  Contact contacts[kMaxContacts];
  int contactCount = 0;

  bool pending = false;                 // forces, velocities or moves wait for the next flush
  Vector3 contactVelocity{0, 0, 0};     // the body's velocity going into the last step
};

}  // namespace scramble::detail
