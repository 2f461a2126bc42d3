#pragma once
// `detail::Broadphase`: Bullet's two-tree broadphase with two changes to how a moving proxy is
// brought up to date.
//
// Bullet keeps every proxy in a "fat" box 5 cm larger than its own. Once a proxy leaves its fat
// box it is put back into the tree of moving proxies with a new one, and then walked against
// both trees to find its new pairs. A player walks 8-14 cm a fixed step, so every moving player
// did all of this every step, although a remote player's stand-in pairs with almost nothing.
//
// 1. Look-ahead: the fat box of a moving proxy of a chosen group also reaches as far ahead as
//    the proxy went in its last update, times a number of steps. A proxy moving steadily is put
//    back every few steps instead of every step. The fat box always holds the proxy's own box,
//    so no pair is missed; a pair lasts while the two fat boxes overlap.
// 2. The tree of resting proxies is walked only if something in it can pair with the moving
//    proxy (by the groups and masks of what it holds). Resting proxies move into that tree after
//    two steps without an update, so it holds static colliders and whatever else has stopped.
//
// Each step, once anything moved, every pair is checked and those whose fat boxes no longer
// overlap are dropped (Bullet checks a share of them that depends on how many overlaps its walks
// met, which the skipped walks would change).
//
// No overlap filter callback may be set on the pair cache: the skip decision uses the groups
// and masks alone, as the cache does without a callback.

#include <btBulletCollisionCommon.h>

#include <vector>

// setAabb is Bullet's own update rewritten, on btDbvtBroadphase's members and stage lists as
// Bullet 3.24 has them: read Bullet's update again before building with another version.
static_assert(BT_BULLET_VERSION == 324, "detail::Broadphase was written against Bullet 3.24's btDbvtBroadphase");

namespace scramble::detail {

class Broadphase final : public btDbvtBroadphase {
 public:
  /// A proxy of `group` looks this many of its last moves ahead (0: Bullet's fat box).
  void SetLookahead(int group, float steps);

  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;

  /// Whether a proxy of this group and mask could pair with something in the resting tree.
  bool RestingTreeMayPair(int group, int mask) const;

 private:
  struct Resting {
    int group, mask, count;
  };
  struct Lookahead {
    int group;
    float steps;
  };
  void CountResting(const btBroadphaseProxy& proxy, int delta);
  float LookaheadOf(int group) const;

  std::vector<Resting> resting_;  // what the resting tree holds, by group and mask
  std::vector<Lookahead> lookahead_;
};

}  // namespace scramble::detail
