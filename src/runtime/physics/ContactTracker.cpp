/*
 * Merges a step's contact points into one record per collider pair, compares these with the pairs
 * already known and calls the components about pairs that began or ended. Begin empties touches_,
 * AddPoint fills it, and End sorts and merges it, then walks it beside current_ to get the new
 * current_ and the lists of exits and enters. Both lists must be in key order for that walk.
 * Remove can be reached from inside the calls, so each enter is looked up again in current_ before
 * it is delivered.
 */
#include "runtime/physics/ContactTracker.h"

#include "runtime/physics/BulletMath.h"

#include <algorithm>
#include <memory>
#include <tuple>

namespace scramble::detail {

namespace {
// Tuples compare field by field, so (1, 9, kind) comes before (2, 3, kind). The sort, the merge in
// End and the search in FindPair all depend on this one order.
template <class T>
auto Key(const T& t) {
  return std::make_tuple(t.a, t.b, t.kind);
}

// The recipients of the calls being delivered, one list per level of calls made from inside
// calls (an exit or enter may end other pairs), kept for the next delivery.
thread_local std::vector<std::unique_ptr<std::vector<Ref<Component>>>> tRecipients;
// Index of the list the next delivery takes: 0 outside any call, one more for each DeliverTo that
// is still running.
thread_local std::size_t tDepth = 0;
}  // namespace

// current_ stays, because End needs the earlier pairs to compare with.
void ContactTracker::Begin() { touches_.clear(); }

// Files the pair under its lower id first, so that it gets the same key whichever way round Bullet
// reports it. With a.id 7 and b.id 3 the key is (3, 7), the velocities change places and the
// normal is negated, since it must point from the higher id's collider to the lower's.
void ContactTracker::AddPoint(const ColliderProxy& a, const ColliderProxy& b, Kind kind,
                              const btVector3& pointA, const btVector3& pointB,
                              const btVector3& normalOnB, float distance, const Vector3& velocityA,
                              const Vector3& velocityB) {
  bool swap = a.id > b.id;
  const ColliderProxy& lo = swap ? b : a;
  const ColliderProxy& hi = swap ? a : b;
  // Consecutive points of one manifold usually belong to the same pair.
  Touch* t = nullptr;
  // Looking at the last touch alone keeps this cheap; a pair that turns up again later gets a
  // second record, which End merges.
  if (!touches_.empty()) {
    Touch& last = touches_.back();
    if (last.a == lo.id && last.b == hi.id && last.kind == kind) t = &last;
  }
  if (!t) {
    t = &touches_.emplace_back();
    t->a = lo.id;
    t->b = hi.id;
    t->kind = kind;
    // Plain pointers into the proxies: both colliders must stay registered until End has made its
    // sides from them.
    t->pa = &lo;
    t->pb = &hi;
    t->velocityA = swap ? velocityB : velocityA;
    t->velocityB = swap ? velocityA : velocityB;
  }
  // A trigger pair needs no points, only its record. Points beyond kMaxContacts are dropped.
  if (kind != Kind::Collision || t->count >= kMaxContacts) return;
  Vector3 n = FromBt(normalOnB);
  t->contacts[t->count++] = Contact{FromBt((pointA + pointB) * 0.5f), swap ? -n : n, distance};
}

// A pair outlives the step and perhaps the proxy, so it keeps references and the id instead of the
// proxy pointer. Without a body, `body` and `bodyObject` stay empty.
ContactTracker::Side ContactTracker::MakeSide(const ColliderProxy& p) {
  Side s;
  s.id = p.id;
  s.collider = p.collider;
  if (p.body) {
    s.body = p.body->rigidbody;
    s.bodyObject = &p.body->rigidbody->object();
  }
  return s;
}

// The id is compared too, because a collider that left and registered again has a new proxy with a
// new id: a side made for id 5 no longer counts once the collider is back as 9.
bool ContactTracker::Registered(const Side& side) {
  Collider* c = side.collider.get();
  return c && c->proxy_ && c->proxy_->id == side.id;
}

template <class Call>
void ContactTracker::DeliverTo(const Side& side, Call&& call) {
  Collider* c = side.collider.get();
  if (!c) return;
  // Snapshot first: the calls may add or remove components.
  if (tRecipients.size() <= tDepth) tRecipients.push_back(std::make_unique<std::vector<Ref<Component>>>());
  // The lists are held by pointer, so this reference stays valid when a nested delivery makes
  // tRecipients grow.
  std::vector<Ref<Component>>& recipients = *tRecipients[tDepth];
  recipients.clear();
  struct Level {
    std::vector<Ref<Component>>& list;
    // From here a nested DeliverTo takes the next list and leaves the one being walked alone. The
    // destructor steps back however the function is left.
    Level(std::vector<Ref<Component>>& l) : list(l) { ++tDepth; }
    ~Level() {
      list.clear();
      --tDepth;
    }
  } level(recipients);
  auto add = [&](Object& o) {
    if (o.isDestroying() || !o.activeInHierarchy()) return;
    for (std::size_t i = 0; i < o.componentCount(); ++i) recipients.emplace_back(o.GetComponentAt(i));
  };
  add(c->object());
  // A collider on the body's own object must not have its components called twice.
  if (Object* bo = side.bodyObject.get(); bo && bo != &c->object()) add(*bo);
  for (auto& r : recipients) {
    Component* comp = r.get();
    // Checked just before each call, since an earlier recipient may have disabled or destroyed
    // this one.
    if (!comp || !comp->isActiveAndEnabled() || comp->object().isDestroying()) continue;
    call(*comp);
  }
}

// Does not ask for Registered: when Remove gets here from Unregister, the collider has already
// lost its proxy but must still be named in the exit.
void ContactTracker::DeliverTriggerExit(const Pair& pair) {
  DeliverTo(pair.sa, [&](Component& comp) {
    if (Collider* other = pair.sb.collider.get()) comp.OnTriggerExit(*other);
  });
  DeliverTo(pair.sb, [&](Component& comp) {
    if (Collider* other = pair.sa.collider.get()) comp.OnTriggerExit(*other);
  });
}

// Binary search, so current_ must be sorted. The pointer holds only until current_ next changes.
ContactTracker::Pair* ContactTracker::FindPair(std::uint32_t a, std::uint32_t b, Kind kind) {
  auto key = std::make_tuple(a, b, kind);
  auto it = std::lower_bound(current_.begin(), current_.end(), key,
                             [](const Pair& p, const auto& k) { return Key(p) < k; });
  return it != current_.end() && Key(*it) == key ? &*it : nullptr;
}

void ContactTracker::End() {
  // One record per pair, in key order; touches of one key keep the order they came in (their
  // indices are sorted by key and then by place, and each touch is copied once).
  order_.clear();
  for (std::size_t i = 0; i < touches_.size(); ++i) order_.push_back(i);
  std::sort(order_.begin(), order_.end(), [this](std::size_t x, std::size_t y) {
    const auto kx = Key(touches_[x]);
    const auto ky = Key(touches_[y]);
    // std::sort is not stable, so the index decides between equal keys.
    return kx < ky || (kx == ky && x < y);
  });
  sorted_.clear();
  for (std::size_t i : order_) sorted_.push_back(touches_[i]);
  touches_.swap(sorted_);
  std::size_t out = 0;
  // `out` counts the finished records. Two touches of one collision pair with 3 and 2 points
  // become one record with 4, and the fifth point is dropped.
  for (std::size_t i = 0; i < touches_.size(); ++i) {
    if (out > 0 && Key(touches_[out - 1]) == Key(touches_[i])) {
      Touch& into = touches_[out - 1];
      for (int k = 0; k < touches_[i].count && into.count < kMaxContacts; ++k) {
        into.contacts[into.count++] = touches_[i].contacts[k];
      }
      continue;
    }
    if (out != i) touches_[out] = touches_[i];
    ++out;
  }
  touches_.resize(out);

  next_.clear();
  exits_.clear();
  enters_.clear();
  std::size_t i = 0, j = 0;
  // The smaller key goes first. With touches (1,2), (3,4) and current_ (1,2), (2,5), all of one
  // kind, (1,2) carries on, (2,5) exits and (3,4) enters.
  while (i < touches_.size() || j < current_.size()) {
    if (j == current_.size() || (i < touches_.size() && Key(touches_[i]) < Key(current_[j]))) {
      const Touch& t = touches_[i];
      next_.push_back(Pair{t.a, t.b, t.kind, MakeSide(*t.pa), MakeSide(*t.pb), false});
      enters_.push_back(Enter{t.a, t.b, t.kind, i});
      ++i;
    } else if (i == touches_.size() || Key(current_[j]) < Key(touches_[i])) {
      exits_.push_back(std::move(current_[j]));
      ++j;
    } else {
      // A pair that goes on keeps its `entered` flag and gets no second enter.
      next_.push_back(std::move(current_[j]));
      ++i;
      ++j;
    }
  }
  // Done before the first call, so that a Remove made by a call works on this step's pairs.
  current_.swap(next_);

  // Calls may run any game code, including physics changes that end more pairs (Remove).
  std::vector<Pair> exits = std::move(exits_);
  std::vector<Enter> enters = std::move(enters_);
  exits_.clear();
  enters_.clear();
  for (const Pair& p : exits) {
    if (p.kind == Kind::Trigger && p.entered) DeliverTriggerExit(p);
  }
  for (const Enter& e : enters) {
    if (e.kind == Kind::Trigger) DeliverEnter(e);
  }
  for (const Enter& e : enters) {
    if (e.kind == Kind::Collision) DeliverEnter(e);
  }
  // The lists' storage serves the next step.
  exits.clear();
  enters.clear();
  if (exits_.empty()) exits_.swap(exits);
  if (enters_.empty()) enters_.swap(enters);
}

void ContactTracker::DeliverEnter(const Enter& e) {
  Pair* found = FindPair(e.a, e.b, e.kind);
  if (!found || !Registered(found->sa) || !Registered(found->sb)) return;
  // Set before the calls: if one of them removes a collider of this pair, Remove then knows that
  // an exit is due.
  found->entered = true;
  // Copies: the pair record may move while the calls run.
  Side sa = found->sa, sb = found->sb;
  if (e.kind == Kind::Trigger) {
    DeliverTo(sa, [&](Component& comp) {
      // Asked again for each component, because the one before may have taken the other collider
      // out of the physics.
      if (Registered(sb)) comp.OnTriggerEnter(*sb.collider);
    });
    DeliverTo(sb, [&](Component& comp) {
      if (Registered(sa)) comp.OnTriggerEnter(*sa.collider);
    });
    return;
  }
  const Touch& t = touches_[e.touch];
  auto make = [&](const Side& self, const Side& other, bool flip, const Vector3& relative) {
    Collision c;
    c.collider = other.collider;
    c.rigidbody = other.body;
    c.object = other.bodyObject ? other.bodyObject.get() : (other.collider ? &other.collider->object() : nullptr);
    c.relativeVelocity = relative;
    for (int k = 0; k < t.count; ++k) {
      const Contact& ct = t.contacts[k];
      // Each side gets the normal pointing from the other collider towards itself. The stored one
      // points from b to a, so it is flipped for b alone.
      c.contacts.push_back(ContactPoint{ct.point, flip ? -ct.normal : ct.normal, ct.separation,
                                        self.collider, other.collider});
    }
    return c;
  };
  // Built before any call, from this step's touch data (touches_ is not touched by calls).
  Collision forA = make(sa, sb, false, t.velocityB - t.velocityA);
  Collision forB = make(sb, sa, true, t.velocityA - t.velocityB);
  DeliverTo(sa, [&](Component& comp) {
    if (Registered(sb)) comp.OnCollisionEnter(forA);
  });
  DeliverTo(sb, [&](Component& comp) {
    if (Registered(sa)) comp.OnCollisionEnter(forB);
  });
}

// Takes the ended pairs out of current_ before making any call, so a call may come back here.
// Closing the gaps in place keeps the key order FindPair needs. Collision pairs end without a
// call.
void ContactTracker::Remove(std::uint32_t id, bool notify) {
  std::vector<Pair> ended;
  std::size_t out = 0;
  for (std::size_t i = 0; i < current_.size(); ++i) {
    if (current_[i].a == id || current_[i].b == id) {
      ended.push_back(std::move(current_[i]));
    } else {
      if (out != i) current_[out] = std::move(current_[i]);
      ++out;
    }
  }
  current_.resize(out);
  if (!notify) return;
  for (const Pair& p : ended) {
    if (p.kind == Kind::Trigger && p.entered) DeliverTriggerExit(p);
  }
}

void ContactTracker::Clear() {
  touches_.clear();
  current_.clear();
  next_.clear();
}

}  // namespace scramble::detail
