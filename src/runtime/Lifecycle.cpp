// Awake/OnEnable/Start/OnDisable/OnDestroy bookkeeping and deferred destruction.
#include "runtime/World.h"

#include <algorithm>

namespace scramble {

namespace {

// The frame hooks that the class of `c` overrides. GCC resolves a virtual member function of
// an object to the function it calls; elsewhere every hook counts as overridden.
std::uint8_t OverriddenHooks(Component& c) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
  // Overrides nothing, so its hooks resolve to the base functions to compare with.
  struct Plain final : Component {};
  Plain plain;
  auto differs = [&](void (Component::*hook)()) {
    return reinterpret_cast<void*>(c.*hook) != reinterpret_cast<void*>(plain.*hook);
  };
  std::uint8_t hooks = 0;
  if (differs(&Component::FixedUpdate)) hooks |= WorldImpl::kHookFixedUpdate;
  if (differs(&Component::Update)) hooks |= WorldImpl::kHookUpdate;
  if (differs(&Component::LateUpdate)) hooks |= WorldImpl::kHookLateUpdate;
  if (differs(&Component::OnGUI)) hooks |= WorldImpl::kHookOnGUI;
  return hooks;
#pragma GCC diagnostic pop
#else
  (void)c;
  return WorldImpl::kHookFixedUpdate | WorldImpl::kHookUpdate | WorldImpl::kHookLateUpdate | WorldImpl::kHookOnGUI;
#endif
}

}  // namespace

std::uint8_t WorldImpl::HooksOf(Component& c) {
  // Hooks depend on the class alone, so they are worked out once per class and cached.
  auto [it, fresh] = hooksByClass.try_emplace(&typeid(c), std::uint8_t{0});
  if (fresh) it->second = OverriddenHooks(c);
  return it->second;
}

// live and liveHooks run in parallel under one index, and hookSlots[k] lists the indices of the
// components with hook k. The three must change together.
void WorldImpl::AddLive(Component& c) {
  const auto slot = static_cast<std::uint32_t>(live.size());
  c.liveSlot_ = static_cast<int>(slot);
  live.push_back(&c);
  const std::uint8_t hooks = HooksOf(c);
  liveHooks.push_back(hooks);
  for (int k = 0; k < kHooks; ++k) {
    if (hooks & (1u << k)) hookSlots[k].push_back(slot);
  }
}

// Leaves a null hole instead of shifting entries, because hookSlots and the other components'
// liveSlot_ hold indices. Loops over live must skip nulls until CompactLive runs.
void WorldImpl::RemoveLive(Component& c) {
  if (c.liveSlot_ >= 0 && c.liveSlot_ < static_cast<int>(live.size()) && live[c.liveSlot_] == &c) {
    live[c.liveSlot_] = nullptr;
    liveHooks[c.liveSlot_] = 0;
    ++liveHoles;
  }
  c.liveSlot_ = -1;
}

void WorldImpl::CompactLive() {
  // Waits until a quarter of the slots are holes: of 100 slots, 24 holes stay and 25 trigger the
  // work. Indices change here, so it must not run inside a loop over live or hookSlots.
  if (liveHoles == 0 || liveHoles * 4 < live.size()) return;
  std::size_t out = 0;
  for (std::size_t i = 0; i < live.size(); ++i) {
    if (Component* c = live[i]) {
      c->liveSlot_ = static_cast<int>(out);
      liveHooks[out] = liveHooks[i];
      // out never passes i, so moving in place overwrites no entry still to be read.
      live[out++] = c;
    }
  }
  live.resize(out);
  liveHooks.resize(out);
  liveHoles = 0;
  for (auto& slots : hookSlots) slots.clear();
  for (std::size_t i = 0; i < out; ++i) {
    const std::uint8_t hooks = liveHooks[i];
    if (!hooks) continue;
    for (int k = 0; k < kHooks; ++k) {
      if (hooks & (1u << k)) hookSlots[k].push_back(static_cast<std::uint32_t>(i));
    }
  }
}

// Brings a component up in order: Awake once in its life, OnEnable each time it goes live, then a
// place in the queue for Start. Components still waiting for EndBuild are left to it.
void WorldImpl::Activate(Component& c) {
  if (c.destroying_ || c.gone_ || c.pendingAwake_) return;
  Object& o = c.object();
  if (!o.activeInHierarchy()) return;
  if (!c.awoken_) {
    // Set before the call, so an Activate from within Awake does not run Awake again.
    c.awoken_ = true;
    Ref<Component> guard(&c);
    c.Awake();
    // Awake may have hidden the object or disabled the component.
    if (!guard || c.destroying_ || !o.activeInHierarchy()) return;
  }
  // Checked after Awake: a component that disabled itself there gets no OnEnable, and one already
  // brought live by a nested call doesn't get a second.
  if (c.enabled_ && !c.live_) {
    c.live_ = true;
    AddLive(c);
    c.OnEnable();
    if (!c.started_) pendingStart.emplace_back(&c);
  }
}

// Only a live component gets OnDisable, and live_ is cleared first so a nested call can't repeat
// it. Coroutines are stopped even if it was not live.
void WorldImpl::Deactivate(Component& c, bool endRoutines) {
  if (c.live_) {
    c.live_ = false;
    RemoveLive(c);
    c.OnDisable();
  }
  if (endRoutines) c.StopAllCoroutines();
}

namespace {
// Objects of a subtree whose activity follows `top` (children hidden by themselves keep out).
void CollectFollowers(Object& top, std::vector<Ref<Object>>& out) {
  out.emplace_back(&top);
  for (std::size_t i = 0; i < top.childCount(); ++i) {
    Object* child = top.GetChild(i);
    if (child->activeSelf()) CollectFollowers(*child, out);
  }
}
}  // namespace

void WorldImpl::OnHierarchyActiveChanged(Object& top, bool nowActive) {
  // The subtree is collected before any hook runs, since hooks may move, add or destroy objects.
  // The Refs let the last loop skip components that died meanwhile.
  std::vector<Ref<Object>> objects;
  CollectFollowers(top, objects);
  std::vector<Ref<Component>> comps;
  for (auto& o : objects) {
    for (std::size_t i = 0; i < o->componentCount(); ++i) comps.emplace_back(o->GetComponentAt(i));
  }
  for (auto& c : comps) {
    if (!c) continue;
    if (nowActive) {
      Activate(*c);
    } else {
      Deactivate(*c, true);
    }
  }
}

void WorldImpl::FlushStarts() {
  // The size is read again each round: a Start that enables another component appends to this
  // list, and that one starts in the same pass.
  for (std::size_t i = 0; i < pendingStart.size(); ++i) {
    // Copied, because growth of the list during Start could move the element.
    Ref<Component> ref = pendingStart[i];
    Component* c = ref.get();
    if (!c || c->started_ || !c->live_) continue;  // a disabled one is queued again on enable
    c->started_ = true;
    c->Start();
  }
  pendingStart.clear();
}

void WorldImpl::EndBuild() {
  // Builds can nest; only the outermost end wakes the components.
  if (--buildDepth > 0) return;
  // Awake and OnEnable for everything the builders attached, in attach order.
  for (std::size_t i = 0; i < pendingAwake.size(); ++i) {
    Ref<Component> ref = pendingAwake[i];
    if (!ref) continue;
    // Must be cleared first, as Activate returns at once while it is set.
    ref->pendingAwake_ = false;
    Activate(*ref);
  }
  pendingAwake.clear();
}

void WorldImpl::MarkDestroy(Object& o) {
  // The flag keeps an object from being queued twice. Nothing is freed until FlushDestroys, so
  // pointers stay usable up to then.
  if (o.destroying_) return;
  o.destroying_ = true;
  destroyObjects.emplace_back(&o);
}

void WorldImpl::MarkDestroy(Component& c) {
  if (c.destroying_) return;
  c.destroying_ = true;
  destroyComponents.emplace_back(&c);
}

void WorldImpl::FlushDestroys() {
  // OnDestroy may destroy more: loop until nothing is queued.
  while (!destroyObjects.empty() || !destroyComponents.empty()) {
    // Taking the queue away lets OnDestroy add new entries without disturbing this loop; they wait
    // for the next round.
    auto comps = std::move(destroyComponents);
    destroyComponents.clear();
    for (auto& c : comps) {
      if (c) DestroyComponentNow(*c);
    }
    auto objs = std::move(destroyObjects);
    destroyObjects.clear();
    for (auto& o : objs) {
      if (o) DestroyObjectNow(*o);
    }
  }
}

namespace {
void PostOrder(Object& o, std::vector<Ref<Object>>& out) {
  for (std::size_t i = 0; i < o.childCount(); ++i) PostOrder(*o.GetChild(i), out);
  out.emplace_back(&o);
}
}  // namespace

// Tears down a subtree in separate passes, children before parents: every OnDisable, then every
// OnDestroy, then the cancelling of scheduled calls, and freeing last. Hooks can thus still reach
// the other objects of the subtree.
void WorldImpl::DestroyObjectNow(Object& top) {
  std::vector<Ref<Object>> order;  // children first
  PostOrder(top, order);
  std::vector<Ref<Component>> comps;
  for (auto& o : order) {
    o->destroying_ = true;
    for (std::size_t i = 0; i < o->componentCount(); ++i) {
      Component* c = o->GetComponentAt(i);
      c->destroying_ = true;
      comps.emplace_back(c);
    }
  }
  for (auto& c : comps) {
    if (c) Deactivate(*c, true);
  }
  for (auto& c : comps) {
    if (c && c->awoken_ && !c->gone_) {
      // Set before the hook, so that OnDestroy runs once and Invoke or StartCoroutine from inside
      // it is refused. Components that never awoke are skipped.
      c->gone_ = true;
      c->OnDestroy();
    }
  }
  for (auto& c : comps) {
    // Comes after the hooks, to catch calls scheduled from OnDisable, where gone_ is not yet set.
    if (c) CancelInvokes(*c, {}, true);
  }
  if (!top.isDestroying()) return;
  std::unique_ptr<Object> owned = Detach(top);
  owned.reset();
}

void WorldImpl::DestroyComponentNow(Component& c) {
  Deactivate(c, true);
  if (c.awoken_ && !c.gone_) {
    c.gone_ = true;
    c.OnDestroy();
  }
  CancelInvokes(c, {}, true);
  Object& o = c.object();
  for (auto it = o.components_.begin(); it != o.components_.end(); ++it) {
    if (it->get() == &c) {
      // Ownership is taken out before the erase, so the component is still alive for
      // ComponentChanged and is freed on return.
      std::unique_ptr<Component> owned = std::move(*it);
      o.components_.erase(it);
      ComponentChanged(*owned);
      return;
    }
  }
}

// Takes an object out of the list that owns it: its parent's children, else its scene's roots,
// else prototypeStrays. The caller then owns it; null means it was not in that list.
std::unique_ptr<Object> WorldImpl::Detach(Object& o) {
  std::vector<std::unique_ptr<Object>>* list = nullptr;
  if (o.parent_) {
    list = &o.parent_->children_;
  } else if (SceneRecord* rec = RecordOf(o.sceneHandle_)) {
    list = &rec->roots;
  } else {
    list = &prototypeStrays;
  }
  for (auto it = list->begin(); it != list->end(); ++it) {
    if (it->get() == &o) {
      std::unique_ptr<Object> owned = std::move(*it);
      list->erase(it);
      // Runs while parent_ still names the old parent.
      SubtreeChanged(*owned);
      owned->parent_ = nullptr;
      owned->PoseChanged();
      return owned;
    }
  }
  return nullptr;
}

void WorldImpl::RunDelayedDestroys() {
  // Stops at the first entry not yet due, so it relies on the queue giving the earliest first.
  while (!delayedDestroys.empty() && delayedDestroys.top().due <= time + kDueSlack) {
    DelayedDestroy d = delayedDestroys.top();
    delayedDestroys.pop();
    // A Ref is empty if its target has died or the entry is of the other sort. Marking only
    // queues; FlushDestroys does the removal.
    if (d.object) MarkDestroy(*d.object);
    if (d.component) MarkDestroy(*d.component);
  }
}

// --- free functions ---------------------------------------------------------------------------

void Destroy(Object* object, float delay) {
  if (!object) return;
  WorldImpl& w = object->world().impl();
  // At time 10 a delay of 2.5 is due at 12.5. Until then the object isn't marked and carries on as
  // normal.
  if (delay > 0) {
    w.delayedDestroys.push(DelayedDestroy{w.time + delay, w.seq++, Ref<Object>(object), {}});
    return;
  }
  w.MarkDestroy(*object);
}

// Works like the overload for objects, but removes just this component and leaves its object in
// place.
void Destroy(Component* component, float delay) {
  if (!component) return;
  WorldImpl& w = component->world().impl();
  if (delay > 0) {
    w.delayedDestroys.push(DelayedDestroy{w.time + delay, w.seq++, {}, Ref<Component>(component)});
    return;
  }
  w.MarkDestroy(*component);
}

}  // namespace scramble
