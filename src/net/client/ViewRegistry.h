#pragma once
/// `ViewRegistry`: this peer's views by number, who owns them, the components each view's state
/// stream reaches, and the networked objects and RPCs that travel on them.
///
/// - Views register under their number (scene views when the scene numbers them, networked
///   objects as they are built) and leave when destroyed or renumbered; a number taken twice goes
///   to the newer view, with an error line.
/// - Networked objects: created here with a view in this player's block and sent, created when
///   another player's creation arrives, destroyed by their owner, by the master for all, when
///   their owner leaves the room and when this peer leaves it.
/// - RPCs: checked (a networked object's view takes calls from its owner only), run at once for
///   the kinds that run on the sender, sent, and delivered to every component of the object that
///   has the method.
/// - The state stream: the `NetObserved` components of each view's object, looked up again only
///   when that object's components changed, and delivery of the others' stream entries to them.

#include "net/client/ClientSession.h"
#include "net/client/ClientSupport.h"
#include "net/client/RoomState.h"
#include "platform/room.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace scramble::net {

class ViewRegistry {
 public:
  ViewRegistry(ClientLog log, ClientSession& session, RoomState& room) : log_(log), session_(session), room_(room) {}

  void Register(NetView& view);
  void Unregister(NetView& view);
  NetView* FindView(int viewId) const;

  /// The registered views, by number (an entry's view reads empty once destroyed).
  template <class F>
  void ForEachView(F&& call) const {
    for (const auto& [id, entry] : views_) call(id, entry.view);
  }
  /// The state-stream components of a registered view's object, still alive, in component
  /// order; they are also kept in `keep` so that the caller can tell one a callback destroyed.
  std::vector<NetObserved*> Observers(NetView& view, std::vector<Ref<Component>>& keep);
  /// As above, into `out` (cleared first).
  void Observers(NetView& view, std::vector<NetObserved*>& out, std::vector<Ref<Component>>& keep);

  // --- networked objects -----------------------------------------------------------------------
  Object* Instantiate(std::string_view resourcePath, const Vector3& position, const Quaternion& rotation);
  void Destroy(Object& object);
  void DestroyAll();
  /// A room was entered: this player's view numbers start again.
  void OnEnteredRoom() { nextView_ = 0; }
  /// Destroys every networked object here (this peer is out of the room).
  void DestroyAllNetworked();

  // --- RPCs ------------------------------------------------------------------------------------
  void Rpc(NetView& view, std::string_view method, RpcTarget target, ValueList args);

  // --- the server's relays ---------------------------------------------------------------------
  void On(RpcRelay& m);
  void On(InstantiateRelay& m);
  void On(DestroyRelay& m);
  void On(DestroyAllRelay& m);
  /// A leaver's networked objects go with it.
  void On(PlayerLeft& m);
  void On(StreamBatch& m);

 private:
  struct Entry {
    Ref<NetView> view;
    std::vector<Ref<Component>> components;  // the object's, at the last look-up
    std::vector<Ref<Component>> observers;   // those of them that are NetObserved
    std::vector<NetObserved*> observed;      // the same, as NetObserved (read while alive)
    std::uint64_t hierarchyVersion = ~0ull;  // the world's, when they were last found the same
  };

  /// `Observers` for the entry of a view (an unlisted view's own entry).
  static void ObserversOf(Entry& entry, NetView& view, std::vector<NetObserved*>& out,
                          std::vector<Ref<Component>>& keep);
  Object* Create(const Template& templ, int viewId, PlayerHandle owner, const Vector3& position,
                 const Quaternion& rotation);
  void DestroyNetworked(const std::function<bool(const NetView&)>& which);
  void DeliverRpc(NetView& view, const std::string& method, const ValueList& args, const CallInfo& info);

  ClientLog log_;
  ClientSession& session_;
  RoomState& room_;
  std::map<int, Entry> views_;
  // Storage that reading one stream batch leaves for the next.
  std::vector<Ref<Component>> streamKeep_;
  std::vector<NetObserved*> streamObservers_;
  ValueList streamValues_;
  int nextView_ = 0;
};

}  // namespace scramble::net
