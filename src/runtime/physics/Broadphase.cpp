/*
 * Brings a moved proxy's leaf up to date, then feeds the leaves its box now overlaps to Bullet's
 * pair cache. A tally of resting proxies by group and mask decides whether the resting tree is
 * worth walking. It stays right only because each way in or out adjusts it: an update wakes a
 * proxy, destruction removes one, and the pass over each step's pairs retires the idle ones.
 */
#include "runtime/physics/Broadphase.h"

#include <algorithm>

namespace scramble::detail {

namespace {

// Bullet's lists of proxies by the step they were last updated in.
void ListAppend(btDbvtProxy* item, btDbvtProxy*& list) {
  item->links[0] = nullptr;
  item->links[1] = list;
  if (list) list->links[0] = item;
  list = item;
}

// A null links[0] marks the head, so `list` must be the list that holds the item. The item keeps
// its stale links until ListAppend resets them.
void ListRemove(btDbvtProxy* item, btDbvtProxy*& list) {
  if (item->links[0]) {
    item->links[0]->links[1] = item->links[1];
  } else {
    list = item->links[1];
  }
  if (item->links[1]) item->links[1]->links[0] = item->links[0];
}

// Every leaf overlap a walk meets goes to the pair cache, which keeps those that the groups
// allow, as Bullet's own walks do.
struct PairFinder final : btDbvt::ICollide {
  explicit PairFinder(btDbvtBroadphase& broadphase) : bp(broadphase) {}
  void Process(const btDbvtNode* na, const btDbvtNode* nb) override {
    // The moving tree holds the walked proxy's own leaf too, so the walk meets it.
    if (na == nb) return;
    bp.m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(na->data), static_cast<btDbvtProxy*>(nb->data));
    ++bp.m_newpairs;
  }
  btDbvtBroadphase& bp;
};

// Both sides must agree: group 1 mask 2 pairs with group 2 mask 1, but not with group 2 mask 4.
bool MayPair(int groupA, int maskA, int groupB, int maskB) { return (groupA & maskB) != 0 && (groupB & maskA) != 0; }

}  // namespace

void Broadphase::SetLookahead(int group, float steps) {
  for (Lookahead& l : lookahead_) {
    if (l.group == group) {
      l.steps = steps;
      return;
    }
  }
  lookahead_.push_back(Lookahead{group, steps});
}

float Broadphase::LookaheadOf(int group) const {
  for (const Lookahead& l : lookahead_) {
    if (l.group == group) return l.steps;
  }
  return 0;
}

bool Broadphase::RestingTreeMayPair(int group, int mask) const {
  for (const Resting& r : resting_) {
    // Entries stay in the list after their count drops to 0, hence the test.
    if (r.count > 0 && MayPair(group, mask, r.group, r.mask)) return true;
  }
  return false;
}

// The key is read from the proxy at each call, so its group and mask must not change while it
// rests, or the decrement misses the entry that was raised.
void Broadphase::CountResting(const btBroadphaseProxy& proxy, int delta) {
  for (Resting& r : resting_) {
    if (r.group == proxy.m_collisionFilterGroup && r.mask == proxy.m_collisionFilterMask) {
      r.count += delta;
      return;
    }
  }
  resting_.push_back(Resting{proxy.m_collisionFilterGroup, proxy.m_collisionFilterMask, delta});
}

void Broadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                         btDispatcher*) {
  // Bullet's update (btDbvtBroadphase::setAabb) with the look-ahead and the skipped walk.
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  ATTRIBUTE_ALIGNED16(btDbvtVolume) aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
  bool docollide = false;
  if (proxy->stage == STAGECOUNT) {
    // Resting -> moving.
    CountResting(*proxy, -1);
    m_sets[1].remove(proxy->leaf);
    proxy->leaf = m_sets[0].insert(aabb, proxy);
    docollide = true;
  } else {
    ++m_updates_call;
    if (Intersect(proxy->leaf->volume, aabb)) {
      // Moving: a new fat box only once it has left the old one.
      btVector3 ahead(0, 0, 0);
      const float steps = LookaheadOf(proxy->m_collisionFilterGroup);
      if (steps > 0) {
        // Uses the stored box, so it must run before m_aabbMin is overwritten below. With 4 steps,
        // a move of 0.1 gives a reach of 0.4.
        ahead = (aabbMin - proxy->m_aabbMin) * steps;
      } else {
        const btVector3 delta = aabbMin - proxy->m_aabbMin;
        ahead = ((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction;
        if (delta[0] < 0) ahead[0] = -ahead[0];
        if (delta[1] < 0) ahead[1] = -ahead[1];
        if (delta[2] < 0) ahead[2] = -ahead[2];
      }
      if (m_sets[0].update(proxy->leaf, aabb, ahead, gDbvtMargin)) {
        ++m_updates_done;
        docollide = true;
      }
    } else {
      // Teleported.
      m_sets[0].update(proxy->leaf, aabb);
      ++m_updates_done;
      docollide = true;
    }
  }
  // Done even when the fat box still fits: joining the current stage is what keeps the proxy from
  // being retired.
  ListRemove(proxy, m_stageRoots[proxy->stage]);
  proxy->m_aabbMin = aabbMin;
  proxy->m_aabbMax = aabbMax;
  proxy->stage = m_stageCurrent;
  ListAppend(proxy, m_stageRoots[m_stageCurrent]);
  if (!docollide) return;
  m_needcleanup = true;
  // With deferred collision the base class walks the trees itself in calculateOverlappingPairs.
  if (m_deferedcollide) return;
  PairFinder finder(*this);
  if (RestingTreeMayPair(proxy->m_collisionFilterGroup, proxy->m_collisionFilterMask)) {
    m_sets[1].collideTTpersistentStack(m_sets[1].m_root, proxy->leaf, finder);
  }
  m_sets[0].collideTTpersistentStack(m_sets[0].m_root, proxy->leaf, finder);
}

void Broadphase::destroyProxy(btBroadphaseProxy* absproxy, btDispatcher* dispatcher) {
  // Must come first, since the base call frees the proxy.
  if (static_cast<btDbvtProxy*>(absproxy)->stage == STAGECOUNT) CountResting(*absproxy, -1);
  btDbvtBroadphase::destroyProxy(absproxy, dispatcher);
}

// The tally runs before the base call, which empties that stage list into the resting tree and
// advances m_stageCurrent.
void Broadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  // The proxies not updated for two steps go to the resting tree now.
  for (btDbvtProxy* p = m_stageRoots[(m_stageCurrent + 1) % STAGECOUNT]; p; p = p->links[1]) CountResting(*p, +1);
  // Every pair is checked once anything moved.
  if (m_needcleanup) m_newpairs = std::max(m_newpairs, m_paircache->getNumOverlappingPairs());
  btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

}  // namespace scramble::detail
