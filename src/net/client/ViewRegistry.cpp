/*
 * Keeps a map from view number to view and routes creations, destructions, RPCs and stream entries
 * through it. Local calls check their preconditions, prepare the message, and act here as well as
 * sending; the `On` overloads apply what the server relays, and do nothing outside a room. Each
 * map entry also caches the stream components of its view's object, so a replaced view must start
 * with a fresh entry. Because callbacks can destroy views and components, the code that runs them
 * holds `Ref`s and tests these again before use.
 */
#include "net/client/ViewRegistry.h"

#include "net/client/NetViewAccess.h"

namespace scramble::net {

namespace {

static_assert(NetView::kFirstNetworkedView == kSceneViewLimit,
              "scene view numbers must mean the same to the views and to the server");

std::string Kinds(const ValueList& args) {
  std::string s = "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) s += ", ";
    s += KindName(args[i].kind());
  }
  return s + ")";
}

PlayerHandle CreatorOf(const NetView& view) { return NetViewAccess::Creator(view); }

}  // namespace

// ---- views ----------------------------------------------------------------------------------

void ViewRegistry::Register(NetView& view) {
  int id = view.viewID();
  // Number 0 means the view has no number yet, so there is nothing to list it under.
  if (id == 0) return;
  Entry& slot = views_[id];
  if (NetView* old = slot.view.get(); old && old != &view) {
    log_.Error("view " + std::to_string(id) + " is on \"" + old->object().name() + "\" and \"" +
               view.object().name() + "\"; the newer one takes it");
  }
  if (slot.view.get() != &view) {
    // The whole entry is reset, not just the view, so that the components cached for the previous
    // holder are not served for this one. Registering the same view again keeps its cache.
    slot = Entry{};
    slot.view = Ref<NetView>(&view);
  }
}

void ViewRegistry::Unregister(NetView& view) {
  auto it = views_.find(view.viewID());
  // A view that lost its number to a newer one must not remove the newer one's entry, so the slot
  // is erased only if it holds this view or a destroyed one.
  if (it != views_.end() && (it->second.view.get() == &view || !it->second.view)) views_.erase(it);
}

NetView* ViewRegistry::FindView(int viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second.view.get();
}

std::vector<NetObserved*> ViewRegistry::Observers(NetView& view, std::vector<Ref<Component>>& keep) {
  std::vector<NetObserved*> out;
  Observers(view, out, keep);
  return out;
}

void ViewRegistry::Observers(NetView& view, std::vector<NetObserved*>& out, std::vector<Ref<Component>>& keep) {
  // Looked up again only when the object's components are no longer those of the last look-up:
  // a stream message arrives for every remote avatar ten times a second. While the world's
  // hierarchy has not changed at all, nothing is compared; after a change elsewhere (an effect
  // made, a fruit gone) the object's components are compared with those remembered. A cached
  // component that was destroyed reads empty, so it never matches the one now in its place.
  auto it = views_.find(view.viewID());
  // A view that is not the registered holder of its number gets a throwaway entry. The result is
  // still right, but its components are scanned anew on each call and the real holder's cache is
  // left alone.
  Entry unlisted;
  ObserversOf(it != views_.end() && it->second.view.get() == &view ? it->second : unlisted, view, out, keep);
}

void ViewRegistry::ObserversOf(Entry& entry, NetView& view, std::vector<NetObserved*>& out,
                               std::vector<Ref<Component>>& keep) {
  Object& o = view.object();
  const std::uint64_t version = o.world().hierarchyVersion();
  bool same = entry.hierarchyVersion == version;
  if (!same) {
    // The counts are compared first, so the loop below asks the object only for indexes it has. An
    // added, removed or replaced component makes `same` false and leads to a full rescan.
    same = entry.components.size() == o.componentCount();
    for (std::size_t i = 0; same && i < entry.components.size(); ++i) {
      same = entry.components[i].get() == o.GetComponentAt(i);
    }
    // Stored whether or not the components matched: either way the lists are correct for this
    // version once the function ends, and the next call at the same version skips the comparison.
    entry.hierarchyVersion = version;
  }
  if (!same) {
    entry.components.clear();
    entry.observers.clear();
    entry.observed.clear();
    for (std::size_t i = 0; i < o.componentCount(); ++i) {
      Component* c = o.GetComponentAt(i);
      entry.components.emplace_back(c);
      if (auto* observed = dynamic_cast<NetObserved*>(c)) {
        // `observers` and `observed` grow together, so index i means the same component in both.
        // The `Ref` tells whether the raw pointer beside it may still be used.
        entry.observers.emplace_back(c);
        entry.observed.push_back(observed);
      }
    }
  }
  out.clear();
  keep.clear();
  for (std::size_t i = 0; i < entry.observers.size(); ++i) {
    // A component destroyed since the scan is left out of both results, which keeps `out` and
    // `keep` aligned for callers that test `keep[i]` before calling `out[i]`.
    if (!entry.observers[i]) continue;
    out.push_back(entry.observed[i]);
    keep.push_back(entry.observers[i]);
  }
}

// ---- networked objects ----------------------------------------------------------------------

Object* ViewRegistry::Create(const Template& templ, int viewId, PlayerHandle owner, const Vector3& position,
                             const Quaternion& rotation) {
  // The view gets its number and owner inside the build, so every Awake already sees them.
  Template networked(templ.name(), [&](Object& root) {
    // The template's own builder runs first, so a view it adds is reused and a second one is added
    // only when it made none. The number and owner are then assigned over whatever the builder
    // left.
    templ.builder()(root);
    NetView* view = root.GetComponent<NetView>();
    if (!view) view = &root.AddComponent<NetView>();
    NetViewAccess::AssignNetworked(*view, viewId, owner);
    root.SetPositionAndRotation(position, rotation);
  });
  return scramble::Instantiate(networked, position, rotation);
}

Object* ViewRegistry::Instantiate(std::string_view path, const Vector3& position, const Quaternion& rotation) {
  if (!log_.Require(session_.InRoom(), "Instantiate", "not in a room")) return nullptr;
  Template templ = Resources::Load(path);
  if (!log_.Require(static_cast<bool>(templ), "Instantiate", "no template at \"" + std::string(path) + "\"")) {
    return nullptr;
  }
  // Offsets run from 1 to kViewsPerActor - 1. Actor 3's first view is 3 * kViewsPerActor + 1, and
  // the limit keeps its last one below actor 4's block, so two players never pick the same number.
  if (!log_.Require(nextView_ + 1 < kViewsPerActor, "Instantiate", "this player has used all its view numbers")) {
    return nullptr;
  }
  int viewId = room_.LocalPlayer().actorNumber * kViewsPerActor + nextView_ + 1;
  // Prepared before anything is built: if the request cannot be prepared, no object appears here
  // that the others would not get, and no view number is used up.
  auto bytes = session_.Prepare(InstantiateRequest{viewId, std::string(path), position, rotation});
  if (!bytes) return nullptr;
  ++nextView_;
  Object* o = Create(templ, viewId, room_.LocalPlayer(), position, rotation);
  session_.SendPrepared(*bytes);
  return o;
}

void ViewRegistry::Destroy(Object& object) {
  NetView* view = object.GetComponent<NetView>();
  if (!log_.Require(view && IsNetworkedView(view->viewID()), "Destroy",
                    "\"" + object.name() + "\" is not a networked object")) {
    return;
  }
  // Outside a room there is nobody to tell and no ownership to check, so the object is just
  // removed locally.
  if (session_.InRoom()) {
    if (!log_.Require(CreatorOf(*view) == room_.LocalPlayer(), "Destroy",
                      "\"" + object.name() + "\" belongs to player " + std::to_string(CreatorOf(*view).actorNumber))) {
      return;
    }
    session_.Send(DestroyRequest{view->viewID()});
  }
  // Taken off the map at once, so the number no longer finds an object that is on its way out.
  Unregister(*view);
  scramble::Destroy(&object);
}

void ViewRegistry::DestroyAll() {
  if (!log_.Require(session_.InRoom(), "DestroyAll", "not in a room")) return;
  if (!log_.Require(room_.IsMasterClient(), "DestroyAll", "only the master client destroys all")) return;
  DestroyAllNetworked();
  session_.Send(DestroyAllRequest{});
}

void ViewRegistry::DestroyAllNetworked() {
  DestroyNetworked([](const NetView&) { return true; });
}

void ViewRegistry::DestroyNetworked(const std::function<bool(const NetView&)>& which) {
  // The matches are collected first because `Unregister` erases from `views_`, which would
  // invalidate the iterator of a loop still running over it. Scene views are never collected,
  // whatever `which` answers.
  std::vector<Ref<NetView>> doomed;
  for (auto& [id, entry] : views_) {
    if (NetView* v = entry.view.get(); v && IsNetworkedView(id) && which(*v)) doomed.push_back(entry.view);
  }
  for (auto& ref : doomed) {
    // Destroying one object may already have taken a later one in the list with it.
    if (NetView* v = ref.get()) {
      Unregister(*v);
      scramble::Destroy(&v->object());
    }
  }
}

// ---- RPCs -----------------------------------------------------------------------------------

void ViewRegistry::Rpc(NetView& view, std::string_view method, RpcTarget target, ValueList args) {
  std::string name(method);
  std::string where = "RPC \"" + name + "\" on view " + std::to_string(view.viewID());
  if (!log_.Require(view.viewID() != 0, where, "the view has no number")) return;
  if (!log_.Require(session_.InRoom(), where, "not in a room")) return;
  if (!log_.Require(!IsNetworkedView(view.viewID()) || CreatorOf(view) == room_.LocalPlayer(), where,
                    "only the owner of a networked object calls RPCs on its view")) {
    return;
  }
  // A target other than `All` and `AllViaServer` is sent as `AllBuffered`.
  RpcKind kind = target == RpcTarget::All            ? RpcKind::All
                 : target == RpcTarget::AllViaServer ? RpcKind::AllViaServer
                                                     : RpcKind::AllBuffered;
  auto bytes = session_.Prepare(RpcRequest{view.viewID(), name, kind, Pack(args)});
  if (!bytes) return;
  // Runs after `Prepare` succeeded, so a call that cannot be sent does not run here alone.
  // `AllViaServer` is skipped: it runs on this peer only if its relay comes back through
  // `On(RpcRelay&)`.
  if (target != RpcTarget::AllViaServer) DeliverRpc(view, name, args, CallInfo{room_.LocalPlayer(), session_.Time()});
  session_.SendPrepared(*bytes);
}

void ViewRegistry::DeliverRpc(NetView& view, const std::string& method, const ValueList& args,
                              const CallInfo& info) {
  Object& o = view.object();
  std::string where = "RPC \"" + method + "\" on view " + std::to_string(view.viewID()) + " (\"" + o.name() + "\")";
  // The called method may add or remove components, so the loop walks a list of references taken
  // beforehand. Components added during the call are not called, and destroyed ones are skipped.
  std::vector<Ref<Component>> components;
  for (std::size_t i = 0; i < o.componentCount(); ++i) components.emplace_back(o.GetComponentAt(i));
  bool found = false;
  for (auto& ref : components) {
    Component* c = ref.get();
    if (!c) continue;
    const MethodTable* table = c->Methods();
    const MethodTable::Entry* entry = table ? table->Find(method, MethodKind::Rpc) : nullptr;
    if (!entry) continue;
    // Set before the arguments are tried: a component that has the method but refuses the
    // arguments logs that refusal, not the "no component" error as well.
    found = true;
    if (table->Call(*c, method, MethodKind::Rpc, args, info) == CallResult::BadArguments) {
      log_.Error(where + " refused: " + MethodTable::Signature(*entry) + " cannot take " + Kinds(args));
    }
  }
  if (!found) log_.Error(where + ": no component there has it");
}

// ---- the server's relays --------------------------------------------------------------------

void ViewRegistry::On(RpcRelay& m) {
  if (!session_.InRoom()) return;
  NetView* view = FindView(m.view);
  if (!view) {
    log_.Info("RPC \"" + m.method + "\" for view " + std::to_string(m.view) + " has no receiver here");
    return;
  }
  // Scene views skip this check, so they take calls from any sender; a networked object's view
  // takes them only from its creator, the same rule `Rpc` applies before sending.
  if (IsNetworkedView(m.view) && CreatorOf(*view).actorNumber != m.sender) {
    log_.Error("RPC \"" + m.method + "\" on view " + std::to_string(m.view) + " from player " +
               std::to_string(m.sender) + ", who does not own it: ignored");
    return;
  }
  DeliverRpc(*view, m.method, Unpack(m.args), CallInfo{PlayerHandle{m.sender}, m.serverTime});
}

void ViewRegistry::On(InstantiateRelay& m) {
  if (!session_.InRoom()) return;
  if (FindView(m.view)) {
    log_.Error("networked creation of \"" + m.path + "\" with view " + std::to_string(m.view) + ": the view exists");
    return;
  }
  Template templ = Resources::Load(m.path);
  if (!templ) {
    log_.Error("networked creation by player " + std::to_string(m.owner) + ": no template at \"" + m.path + "\"");
    return;
  }
  Create(templ, m.view, PlayerHandle{m.owner}, m.position, m.rotation);
}

void ViewRegistry::On(DestroyRelay& m) {
  if (!session_.InRoom()) return;
  int id = m.view;
  // Goes through `DestroyNetworked`, so a relay naming a scene view or an unknown number destroys
  // nothing.
  DestroyNetworked([id](const NetView& v) { return v.viewID() == id; });
}

void ViewRegistry::On(DestroyAllRelay&) {
  if (!session_.InRoom()) return;
  DestroyAllNetworked();
}

void ViewRegistry::On(PlayerLeft& m) {
  if (!session_.InRoom()) return;
  PlayerHandle who{m.actor};
  DestroyNetworked([&](const NetView& v) { return CreatorOf(v) == who; });
}

void ViewRegistry::On(StreamBatch& m) {
  if (!session_.InRoom()) return;
  // The lists of one batch serve the next (taken, not shared: a batch read inside a callback
  // would start with empty ones), so the steady stream is read without allocating.
  std::vector<Ref<Component>> keep = std::move(streamKeep_);
  std::vector<NetObserved*> observers = std::move(streamObservers_);
  ValueList values = std::move(streamValues_);
  for (StreamRelayEntry& e : m.entries) {
    // One look-up for the view and its stream components (FindView and Observers each do one).
    auto it = views_.find(e.view);
    NetView* view = it == views_.end() ? nullptr : it->second.view.get();
    if (!view || view->isMine()) continue;
    if (IsNetworkedView(e.view) && CreatorOf(*view).actorNumber != e.sender) continue;
    Ref<NetView> alive(view);
    // Last use of `it`: the callbacks below may change `views_` and invalidate it. They work from
    // the copied lists and from `alive`, which stops the remaining calls once the view is
    // destroyed.
    ObserversOf(it->second, *view, observers, keep);
    if (observers.empty()) continue;
    Unpack(e.values, values);
    // The values are moved into the stream and taken back after the callbacks, so their storage
    // serves the next entry. The `continue`s above come before the move and so cannot lose it.
    NetStream stream = NetStream::ForReading(std::move(values));
    StreamInfo info{PlayerHandle{e.sender}, m.serverTime};
    for (std::size_t i = 0; i < observers.size(); ++i) {
      if (keep[i] && alive) observers[i]->OnSerializeView(stream, info);
    }
    values = std::move(stream).TakeValues();
  }
  keep.clear();  // no references held between batches
  streamKeep_ = std::move(keep);
  streamObservers_ = std::move(observers);
  streamValues_ = std::move(values);
}

}  // namespace scramble::net
