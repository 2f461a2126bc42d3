// Colliders and rigidbodies joining and leaving a world's physics; what is left to build.

#include "runtime/physics/PhysicsWorld.h"


namespace scramble {

using detail::BodyProxy;
using detail::ColliderProxy;

// Only keeps the books and marks the world dirty; a proxy starts without a Bullet object.
// Registering twice just asks for a rebuild.
void PhysicsWorld::Register(Collider& collider) {
  if (collider.proxy_) {
    Invalidate(collider);
    return;
  }
  auto p = std::make_unique<ColliderProxy>();
  p->collider = &collider;
  p->owner = &collider.object();
  p->id = nextId_++;
  // The proxy's own index in colliders_, which lets Unregister find it without a search.
  p->slot = colliders_.size();
  collider.proxy_ = p.get();
  std::unique_ptr<ObjectWatch>& watch = onObject_[&collider.object()];
  if (!watch) {
    watch = std::make_unique<ObjectWatch>();
    watch->physics = this;
  }
  p->nextOnObject = watch->colliders;
  watch->colliders = p.get();
  collider.object().WatchPose(*watch);
  colliders_.push_back(std::move(p));
  dirty_ = true;
}

// Detaches the proxy from all lists before the tracker is told, so that game code run by the exits
// finds the collider gone.
void PhysicsWorld::Unregister(Collider& collider, bool notify) {
  ColliderProxy* p = collider.proxy_;
  if (!p) return;
  UnbuildCollider(*p);
  // Copied, because the proxy is freed before the tracker needs the id.
  std::uint32_t id = p->id;
  std::size_t slot = p->slot;
  collider.proxy_ = nullptr;
  // Otherwise SyncBeforeStep would read a freed proxy.
  if (p->queued) RemoveFromList(stale_, p);
  auto watch = onObject_.find(&collider.object());
  if (watch != onObject_.end()) {
    // Walks the links rather than the proxies, so the head of the list needs no case of its own.
    for (ColliderProxy** link = &watch->second->colliders; *link; link = &(*link)->nextOnObject) {
      if (*link == p) {
        *link = p->nextOnObject;
        break;
      }
    }
    collider.object().UnwatchPose(*watch->second);
    if (!watch->second->colliders) onObject_.erase(watch);
  }
  // The last proxy fills the gap: of five, removing slot 1 moves the one in slot 4 to slot 1, and
  // its `slot` must follow.
  if (slot + 1 != colliders_.size()) {
    colliders_[slot] = std::move(colliders_.back());
    colliders_[slot]->slot = slot;
  }
  colliders_.pop_back();
  // Last, because the exit calls may run any game code, including more registrations.
  tracker_.Remove(id, notify);
}

void PhysicsWorld::Invalidate(Collider& collider) {
  if (!collider.proxy_) return;
  collider.proxy_->dirty = true;
  dirty_ = true;
}

void PhysicsWorld::Register(Rigidbody& body) {
  if (body.proxy_) {
    Invalidate(body);
    return;
  }
  auto b = std::make_unique<BodyProxy>();
  b->rigidbody = &body;
  b->owner = &body.object();
  b->id = nextId_++;
  b->slot = bodies_.size();
  b->pending = true;  // forces given while it was not in the world
  body.proxy_ = b.get();
  bodies_.push_back(std::move(b));
  // Colliders below that were static (or belonged to an outer body) now belong to this one.
  MarkSubtreeColliders(body.object());
  dirty_ = true;
}

void PhysicsWorld::Unregister(Rigidbody& body) {
  BodyProxy* b = body.proxy_;
  if (!b) return;
  // Its colliders become static (or join an outer body) at the next flush.
  std::vector<ColliderProxy*> attached = b->solids;
  // Both lists are copied, so the loop does not depend on what unbuilding does to the originals.
  attached.insert(attached.end(), b->triggers.begin(), b->triggers.end());
  for (ColliderProxy* c : attached) {
    UnbuildCollider(*c);
    c->dirty = true;
  }
  // Must come before pop_back, which frees the proxy and the Bullet body it holds.
  if (b->inWorld) dynamics_->removeRigidBody(b->body.get());
  bodiesChanged_ = true;
  std::size_t slot = b->slot;
  // From here FindBodyFor passes this body over, so its colliders can find an outer one.
  body.proxy_ = nullptr;
  if (slot + 1 != bodies_.size()) {
    bodies_[slot] = std::move(bodies_.back());
    bodies_[slot]->slot = slot;
  }
  bodies_.pop_back();
  dirty_ = true;
}

void PhysicsWorld::Invalidate(Rigidbody& body) {
  if (!body.proxy_) return;
  body.proxy_->dirty = true;
  dirty_ = true;
}

// Sets `pending` without `dirty`, unlike Invalidate.
void PhysicsWorld::MarkPending(Rigidbody& body) {
  if (!body.proxy_) return;
  body.proxy_->pending = true;
  dirty_ = true;
}

// Marks the proxies alone; the caller has to set dirty_ as well.
void PhysicsWorld::MarkSubtreeColliders(Object& root) {
  for (Collider* c : root.GetComponentsInChildren<Collider>(true)) {
    if (c->proxy_) c->proxy_->dirty = true;
  }
}

// The nearest registered body wins, starting at the collider's own object. One without a proxy is
// passed over, and null means the collider is static.
BodyProxy* PhysicsWorld::FindBodyFor(const Collider& collider) const {
  for (const Object* o = &collider.object(); o; o = o->parent()) {
    for (Rigidbody* rb : o->GetComponents<Rigidbody>()) {
      if (rb->proxy_) return rb->proxy_;
    }
  }
  return nullptr;
}

}  // namespace scramble
