/*
 * Runs one peer's side of a room session: it opens the connection, joins rooms, mirrors the room's
 * state and carries RPCs, networked objects and state streams. Poll decodes what arrives into
 * pending_, and Drain hands each entry to an On overload or runs it as a queued notice, so
 * callbacks follow arrival order. state_ decides which requests are accepted and which replies
 * still count. While a level load keeps held_ set, Drain stops and the queue waits. Input is
 * handled in OnDeliver, pings, keep-alives and streams in OnLateTick, and OnEndOfFrame flushes the
 * connection.
 */
#include "net/RoomClient.h"

#include "runtime/World.h"

#include <cmath>

namespace scramble::net {

namespace {

static_assert(NetView::kFirstNetworkedView == kSceneViewLimit,
              "scene view numbers must mean the same to the views and to the server");

// Seconds from ConnectUsingSettings until OnDeliver gives up on a connection that is still in the
// Connecting state.
constexpr double kConnectTimeout = 15;
constexpr double kPingFast = 0.1;   // until the clock has a few samples
constexpr double kPingSlow = 1.0;   // afterwards
// On the reliable channel, so that it arrives however many datagrams are lost: a healthy link
// is never taken for a silent player (the server marks one inactive after several of these).
constexpr double kKeepAlive = 1.0;
// Clock samples wanted before pings slow down: at 0.1 s apart, six take a little over half a
// second plus the travel time of the replies.
constexpr std::size_t kFastPings = 6;
// Size at which WriteStream starts another message. It is a target for grouping entries, since a
// single larger entry still travels alone if it is within kMaxStreamEntryBytes.
constexpr std::size_t kStreamMessageBytes = 12 * 1024;
constexpr std::size_t kHeldStreamBatches = 64;

// Joins several lambdas into one visitor with an overload for each variant alternative; Drain uses
// it to treat messages, connection ends and notices in one std::visit.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

const char* StateName(ClientState s) {
  switch (s) {
    case ClientState::Disconnected: return "disconnected";
    case ClientState::Connecting: return "connecting";
    case ClientState::ConnectedToMaster: return "connected";
    case ClientState::JoiningLobby: return "joining the lobby";
    case ClientState::JoinedLobby: return "in the lobby";
    case ClientState::Joining: return "joining a room";
    case ClientState::Joined: return "in a room";
    case ClientState::Leaving: return "leaving the room";
    case ClientState::Disconnecting: return "disconnecting";
  }
  return "?";
}

// Reasons without a case of their own fall into two groups: misbehaviour by this client becomes
// ProtocolViolation, anything else counts as the server's decision.
DisconnectCause CauseOf(Reason reason) {
  switch (reason) {
    case Reason::ClientRequested: return DisconnectCause::ClientDisconnect;
    case Reason::Timeout: return DisconnectCause::ServerTimeout;
    case Reason::ConnectFailed: return DisconnectCause::ConnectFailed;
    case Reason::UnknownRegion: return DisconnectCause::InvalidRegion;
    default:
      return IsMisbehaviour(reason) ? DisconnectCause::ProtocolViolation : DisconnectCause::DisconnectByServer;
  }
}

std::string Kinds(const ValueList& args) {
  std::string s = "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) s += ", ";
    s += KindName(args[i].kind());
  }
  return s + ")";
}

// Fills `keep` in step with the returned pointers, so keep[i] guards result[i]. Callers test
// keep[i] before each call, because an earlier observer's callback may have destroyed a later
// component and left the raw pointer dangling.
std::vector<NetObserved*> Observers(NetView& view, std::vector<Ref<Component>>& keep) {
  // Looked up again only when the world's hierarchy changed: a stream message arrives for every
  // remote avatar ten times a second.
  Object& o = view.object();
  const std::uint64_t version = o.world().impl().hierarchyVersion;
  std::vector<Ref<Component>>& cached = view.observerCache;
  if (view.observerCacheVersion != version) {
    cached.clear();
    for (std::size_t i = 0; i < o.componentCount(); ++i) {
      Component* c = o.GetComponentAt(i);
      if (dynamic_cast<NetObserved*>(c)) cached.emplace_back(c);
    }
    view.observerCacheVersion = version;
  }
  std::vector<NetObserved*> out;
  keep.clear();
  for (const Ref<Component>& c : cached) {
    // A cached component may have been destroyed since the lookup; its Ref then reads as null and
    // is left out of both lists.
    if (!c) continue;
    out.push_back(dynamic_cast<NetObserved*>(c.get()));
    keep.push_back(c);
  }
  return out;
}

}  // namespace

RoomClient::RoomClient(World& world) : world_(world) {
  stored_.appId = "scramble";
  stored_.appVersion = "1";
  stored_.fixedRegion = "us";
}

// Closes the connection without going through EndConnection, so no OnDisconnected is sent and no
// networked object is destroyed from here.
RoomClient::~RoomClient() {
  if (connection_) connection_->Close();
}

void RoomClient::SetConnector(std::shared_ptr<ClientConnector> connector) { connector_ = std::move(connector); }

double RoomClient::LocalTime() const { return world_.realtimeSinceStartup(); }

void RoomClient::Error(std::string text) { world_.log().Write(LogLevel::Error, "[room] " + text, world_.frameCount()); }
void RoomClient::Info(std::string text) { world_.log().Write(LogLevel::Info, "[room] " + text, world_.frameCount()); }

// Logs a refusal and returns the condition unchanged, so that callers can test and report in one
// `if`. `why` is built by the caller even when the condition holds.
bool RoomClient::Require(bool condition, std::string_view operation, std::string_view why) {
  if (!condition) Error(std::string(operation) + " refused: " + std::string(why));
  return condition;
}

// ---- connection -----------------------------------------------------------------------------

bool RoomClient::ConnectUsingSettings(const AppSettings& settings) {
  if (!Require(state_ == ClientState::Disconnected, "ConnectUsingSettings",
               std::string("the client is ") + StateName(state_) + "; disconnect first")) {
    return false;
  }
  current_ = settings;
  region_ = settings.fixedRegion;
  expelled_ = false;
  clock_.Reset();
  if (!connector_) {
    Error("ConnectUsingSettings: no network is set up for this world");
    // The notice is queued, so OnDisconnected runs from a later Drain, after the caller has seen
    // the false result. state_ is still Disconnected, which lets the callback try to connect
    // again.
    Queue([this] { Notify([](RoomCallbacks& c) { c.OnDisconnected(DisconnectCause::ConnectFailed); }); });
    return false;
  }
  std::string error;
  connection_ = connector_->Connect(region_, error);
  if (!connection_) {
    Error("ConnectUsingSettings: " + error);
    Queue([this] { Notify([](RoomCallbacks& c) { c.OnDisconnected(DisconnectCause::InvalidRegion); }); });
    return false;
  }
  state_ = ClientState::Connecting;
  connectStarted_ = LocalTime();
  // Starts the silence timer at the connection attempt, so that a value left from an earlier
  // session cannot trip the server timeout.
  lastHeard_ = connectStarted_;
  Info("connecting to region \"" + region_ + "\"");
  return true;
}

void RoomClient::Disconnect() {
  if (state_ == ClientState::Disconnected) return;
  // What the old connection still had queued belongs to it and goes with it.
  pending_.clear();
  // Must come after the queue is cleared: EndConnection queues the OnDisconnected notice for this
  // cause, and clearing afterwards would lose it.
  EndConnection(DisconnectCause::ClientDisconnect);
}

// Common end of a session, whether asked for or not. It resets the room, clock and stream tick so
// that the next connection starts fresh, and reports the cause once everything is reset.
void RoomClient::EndConnection(DisconnectCause cause) {
  if (connection_) {
    connection_->Close();
    connection_.reset();
  }
  // Tested before state_ is overwritten below. Networked objects belong to a room, so they go when
  // the session ends inside one or while leaving it.
  if (state_ == ClientState::Joined || state_ == ClientState::Leaving) {
    DestroyNetworked([](const NetView&) { return true; });
  }
  room_.Clear();
  clock_.Reset();
  state_ = ClientState::Disconnected;
  expelled_ = false;
  lastStreamTick_ = -1;
  Info(std::string("disconnected: ") + std::string(DisconnectCauseName(cause)));
  if (cause == DisconnectCause::ClientDisconnect) {
    // Asked for by this peer: the state changes at once, the notification follows.
    Queue([this, cause] { Notify([cause](RoomCallbacks& c) { c.OnDisconnected(cause); }); });
  } else {
    // Other causes arrive through Drain, already in their place in the queue, so the callbacks can
    // run directly.
    Notify([cause](RoomCallbacks& c) { c.OnDisconnected(cause); });
  }
}

// True also while a lobby or room request is under way; IsConnectedAndReady leaves those
// in-between states out.
bool RoomClient::IsConnected() const {
  return state_ != ClientState::Disconnected && state_ != ClientState::Connecting;
}

bool RoomClient::IsConnectedAndReady() const {
  return state_ == ClientState::ConnectedToMaster || state_ == ClientState::JoinedLobby ||
         state_ == ClientState::Joined;
}

std::string RoomClient::CloudRegion() const { return IsConnected() ? region_ + "/*" : std::string(); }

// ---- lobby and rooms ------------------------------------------------------------------------

bool RoomClient::JoinLobby() {
  if (!Require(state_ == ClientState::ConnectedToMaster, "JoinLobby",
               std::string("the client is ") + StateName(state_))) {
    return false;
  }
  // A message that fails its check leaves state_ untouched, so the client does not wait for a
  // reply to something that was not sent.
  if (!Send(net::JoinLobby{})) return false;
  state_ = ClientState::JoiningLobby;
  return true;
}

bool RoomClient::JoinRandomRoom() {
  if (!Require(state_ == ClientState::ConnectedToMaster || state_ == ClientState::JoinedLobby,
               "JoinRandomRoom", std::string("the client is ") + StateName(state_))) {
    return false;
  }
  if (!Send(JoinRandom{})) return false;
  // Saved before state_ changes. A failed join returns to this state, and On(JoinedRoom) uses it
  // to decide whether OnLeftLobby is due.
  beforeJoin_ = state_;
  state_ = ClientState::Joining;
  return true;
}

bool RoomClient::CreateRoom(std::string_view name, const RoomOptions& options) {
  if (!Require(state_ == ClientState::ConnectedToMaster || state_ == ClientState::JoinedLobby,
               "CreateRoom", std::string("the client is ") + StateName(state_))) {
    return false;
  }
  if (!Require(options.maxPlayers >= 0 && options.maxPlayers <= static_cast<int>(kMaxRoomPlayers),
               "CreateRoom", "maxPlayers must be from 0 to " + std::to_string(kMaxRoomPlayers))) {
    return false;
  }
  net::CreateRoom m;
  m.name = std::string(name);
  m.open = options.isOpen;
  m.visible = options.isVisible;
  m.maxPlayers = static_cast<std::uint32_t>(options.maxPlayers);
  // Just the assignments are taken from the split; a room that does not exist yet has no
  // properties to remove.
  m.properties = SplitChanges(options.customRoomProperties).set;
  if (!Send(m)) return false;
  beforeJoin_ = state_;
  state_ = ClientState::Joining;
  // Becomes true when RoomCreated arrives; until then a join must not be reported as a creation.
  created_ = false;
  return true;
}

// The room and its networked objects stay in place until the server's LeftRoom arrives, or the
// connection ends.
bool RoomClient::LeaveRoom() {
  if (!Require(InRoom(), "LeaveRoom", "not in a room")) return false;
  if (!Send(net::LeaveRoom{})) return false;
  state_ = ClientState::Leaving;
  return true;
}

void RoomClient::SetOpen(bool open) {
  if (!Require(InRoom(), "SetOpen", "not in a room")) return;
  // Any player in the room may close it, but reopening a closed room takes the master client.
  // Asking to open an already open room passes here and ends at the next test.
  if (!Require(!open || room_.open || IsMasterClient(), "SetOpen", "only the master client opens the room")) return;
  if (open == room_.open) return;  // nothing would change
  if (!Send(SetRoomFlags{SetRoomFlags::kOpen, open, room_.visible})) return;
  // The local copy changes without waiting for the server, so a repeated call with the same value
  // sends nothing more.
  room_.open = open;
}

void RoomClient::SetVisible(bool visible) {
  if (!Require(InRoom(), "SetVisible", "not in a room")) return;
  // Same rule as for SetOpen: hiding is open to all players in the room, showing a hidden room
  // needs the master client.
  if (!Require(!visible || room_.visible || IsMasterClient(), "SetVisible", "only the master client shows the room")) {
    return;
  }
  if (visible == room_.visible) return;  // nothing would change
  if (!Send(SetRoomFlags{SetRoomFlags::kVisible, room_.open, visible})) return;
  room_.visible = visible;
}

void RoomClient::SetRoomProperties(const Table& changes) {
  if (!Require(InRoom(), "SetRoomProperties", "not in a room")) return;
  if (!Require(IsMasterClient(), "SetRoomProperties", "only the master client sets room properties")) return;
  PropertyChanges pc = SplitChanges(changes);
  if (!Send(net::SetRoomProperties{pc})) return;
  // Applied locally right after the send, so the caller reads its own change at once. The callback
  // is queued and gets a copy of the changes, so it runs after this method has returned.
  net::Apply(room_.properties, pc);
  Table changed = JoinChanges(pc);
  Queue([this, changed] { Notify([&](RoomCallbacks& c) { c.OnRoomPropertiesUpdate(changed); }); });
}

// ---- players --------------------------------------------------------------------------------

PlayerHandle RoomClient::LocalPlayer() const { return PlayerHandle{InRoom() ? room_.local : 0}; }

// Handles carry actor numbers and no pointers into room_, so a list kept by the caller does not
// dangle when a player is removed. Outside a room the list is empty.
std::vector<PlayerHandle> RoomClient::PlayerList() const {
  std::vector<PlayerHandle> out;
  if (!InRoom()) return out;
  out.reserve(room_.players.size());
  for (const auto& [actor, p] : room_.players) out.push_back(PlayerHandle{actor});
  return out;
}

const ClientPlayer* RoomClient::FindPlayer(PlayerHandle player) const {
  return InRoom() ? room_.Find(player.actorNumber) : nullptr;
}

void RoomClient::SetLocalNickname(std::string nickname) {
  // The limit counts bytes, so characters that take several bytes in the string's encoding use up
  // more of it.
  if (!Require(nickname.size() <= kMaxNicknameBytes, "SetLocalNickname",
               "at most " + std::to_string(kMaxNicknameBytes) + " bytes")) {
    return;
  }
  nickname_ = std::move(nickname);
  // Before the connection is up the name is just stored; the Hello carries it, or On(Welcome)
  // sends it if it changed after the Hello.
  if (IsConnected()) Send(SetNickname{nickname_});
  if (ClientPlayer* p = InRoom() ? room_.FindPresent(room_.local) : nullptr) p->nickname = nickname_;
}

void RoomClient::SetLocalPlayerProperties(const Table& changes) {
  if (!Require(InRoom(), "SetLocalPlayerProperties", "not in a room")) return;
  PropertyChanges pc = SplitChanges(changes);
  // Sent before the local copy is changed: if the changes fail the message check, neither the
  // properties nor the listeners see them.
  if (!Send(SetPlayerProperties{room_.local, pc})) return;
  if (ClientPlayer* p = room_.FindPresent(room_.local)) net::Apply(p->properties, pc);
  Table changed = JoinChanges(pc);
  PlayerHandle local{room_.local};
  Queue([this, local, changed] { Notify([&](RoomCallbacks& c) { c.OnPlayerPropertiesUpdate(local, changed); }); });
}

bool RoomClient::IsMasterClient() const { return InRoom() && room_.master == room_.local; }

PlayerHandle RoomClient::MasterClient() const { return PlayerHandle{InRoom() ? room_.master : 0}; }

bool RoomClient::SetMasterClient(PlayerHandle player) {
  if (!Require(InRoom(), "SetMasterClient", "not in a room")) return false;
  if (!Require(IsMasterClient(), "SetMasterClient", "only the master client hands the role over")) return false;
  const ClientPlayer* p = room_.FindPresent(player.actorNumber);
  if (!Require(p != nullptr, "SetMasterClient", "player " + std::to_string(player.actorNumber) + " is not in the room")) {
    return false;
  }
  // A silent player can still be listed as present in the room, so presence alone is not enough to
  // receive the role.
  if (!Require(!p->inactive, "SetMasterClient", "player " + std::to_string(player.actorNumber) + " is inactive")) {
    return false;
  }
  // room_.master stays as it is here; the role moves on this peer when MasterSwitched arrives.
  // True therefore means the request passed its check, and the hand-over may still be pending.
  return Send(SetMaster{player.actorNumber});
}

// ---- time and scenes ------------------------------------------------------------------------

double RoomClient::Time() { return clock_.Now(LocalTime()); }

// Messages that arrive during the load may concern views of the new scene. With held_ set they
// wait in pending_, apart from time replies, which Poll handles at once.
void RoomClient::LoadLevel(std::string_view sceneName) {
  world_.LoadScene(sceneName);
  // An unknown scene was refused (and logged) by the engine: holding would hold for ever.
  if (world_.sceneLoadPending()) held_ = true;
}

// Lifts the hold without draining; the waiting messages are applied when Drain next runs.
void RoomClient::OnSceneLoaded(const Scene&) { held_ = false; }

// ---- networked objects ----------------------------------------------------------------------

Object* RoomClient::Create(const Template& templ, int viewId, PlayerHandle owner, const Vector3& position,
                           const Quaternion& rotation) {
  // The view gets its number and owner inside the build, so every Awake already sees them.
  Template networked(templ.name(), [&](Object& root) {
    // The template's own builder runs first, so that a NetView it adds is found and reused below
    // instead of getting a second one.
    templ.builder()(root);
    NetView* view = root.GetComponent<NetView>();
    if (!view) view = &root.AddComponent<NetView>();
    view->AssignNetworked(viewId, owner);
    root.SetPositionAndRotation(position, rotation);
  });
  return scramble::Instantiate(networked, position, rotation);
}

Object* RoomClient::Instantiate(std::string_view path, const Vector3& position, const Quaternion& rotation) {
  if (!Require(InRoom(), "Instantiate", "not in a room")) return nullptr;
  Template templ = Resources::Load(path);
  if (!Require(static_cast<bool>(templ), "Instantiate", "no template at \"" + std::string(path) + "\"")) {
    return nullptr;
  }
  // Number 0 of a player's range is left unused and the last is kViewsPerActor - 1. Going further
  // would run into the range of the next actor number.
  if (!Require(nextView_ + 1 < kViewsPerActor, "Instantiate", "this player has used all its view numbers")) {
    return nullptr;
  }
  // With V standing for kViewsPerActor, player 2 gets 2 * V + 1 for the first object and 2 * V + 2
  // for the second, so peers choose numbers without asking the server and do not collide.
  int viewId = room_.local * kViewsPerActor + nextView_ + 1;
  // Checked before anything is built: a refused request creates no local object and uses up no
  // view number.
  auto bytes = Prepare(InstantiateRequest{viewId, std::string(path), position, rotation});
  if (!bytes) return nullptr;
  // Advanced before the object is built, so an Instantiate call made from one of its Awake methods
  // gets a different number.
  ++nextView_;
  Object* o = Create(templ, viewId, LocalPlayer(), position, rotation);
  if (connection_) connection_->Send(Channel::Reliable, *bytes);
  return o;
}

void RoomClient::Destroy(Object& object) {
  NetView* view = object.GetComponent<NetView>();
  if (!Require(view && IsNetworkedView(view->viewID()), "Destroy",
               "\"" + object.name() + "\" is not a networked object")) {
    return;
  }
  // Outside a room there is no one to tell and no ownership to respect, so the object is simply
  // destroyed locally.
  if (InRoom()) {
    if (!Require(view->creator() == LocalPlayer(), "Destroy",
                 "\"" + object.name() + "\" belongs to player " + std::to_string(view->creator().actorNumber))) {
      return;
    }
    Send(DestroyRequest{view->viewID()});
  }
  // Taken out of the table at once, so that messages applied later no longer find this view by its
  // number.
  Unregister(*view);
  scramble::Destroy(&object);
}

void RoomClient::DestroyAll() {
  if (!Require(InRoom(), "DestroyAll", "not in a room")) return;
  if (!Require(IsMasterClient(), "DestroyAll", "only the master client destroys all")) return;
  DestroyNetworked([](const NetView&) { return true; });
  Send(DestroyAllRequest{});
}

// Removes the networked views accepted by `which`; views placed in the scene are passed over.
// Callers supply the choice: all of them, one creator's, or a single number.
void RoomClient::DestroyNetworked(const std::function<bool(const NetView&)>& which) {
  // Collected first because Unregister erases from views_, which must not happen while the loop
  // above it walks the map.
  std::vector<Ref<NetView>> doomed;
  for (auto& [id, ref] : views_) {
    if (NetView* v = ref.get(); v && IsNetworkedView(id) && which(*v)) doomed.push_back(ref);
  }
  for (auto& ref : doomed) {
    // Destroying one object can take another listed one with it, for example a child, so each Ref
    // is tested again.
    if (NetView* v = ref.get()) {
      Unregister(*v);
      scramble::Destroy(&v->object());
    }
  }
}

void RoomClient::SetSerializationRate(int perSecond) {
  // Rate 0 is allowed and turns the sending of state streams off; incoming streams are still
  // applied.
  if (!Require(perSecond >= 0 && perSecond <= 100, "SetSerializationRate", "from 0 to 100 per second")) return;
  sendRate_ = perSecond;
}

// ---- views and RPCs -------------------------------------------------------------------------

void RoomClient::Register(NetView& view) {
  int id = view.viewID();
  // 0 means the view has no number yet, so it cannot be addressed and must not occupy a slot.
  if (id == 0) return;
  Ref<NetView>& slot = views_[id];
  if (NetView* old = slot.get(); old && old != &view) {
    Error("view " + std::to_string(id) + " is on \"" + old->object().name() + "\" and \"" +
          view.object().name() + "\"; the newer one takes it");
  }
  slot = &view;
}

void RoomClient::Unregister(NetView& view) {
  auto it = views_.find(view.viewID());
  // Erases the slot if it holds this view or a dead reference. A view that was replaced under the
  // same number must not remove its successor when it goes.
  if (it != views_.end() && (it->second.get() == &view || !it->second)) views_.erase(it);
}

// Gives null both for an unknown number and for a view whose object has been destroyed, so one
// test covers both.
NetView* RoomClient::FindView(int viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second.get();
}

void RoomClient::Rpc(NetView& view, std::string_view method, RpcTarget target, ValueList args) {
  std::string name(method);
  std::string where = "RPC \"" + name + "\" on view " + std::to_string(view.viewID());
  if (!Require(view.viewID() != 0, where, "the view has no number")) return;
  if (!Require(InRoom(), where, "not in a room")) return;
  // Views placed in the scene have no owner in this sense, so any player in the room may call RPCs
  // on them.
  if (!Require(!IsNetworkedView(view.viewID()) || view.creator() == LocalPlayer(), where,
               "only the owner of a networked object calls RPCs on its view")) {
    return;
  }
  RpcKind kind = target == RpcTarget::All            ? RpcKind::All
                 : target == RpcTarget::AllViaServer ? RpcKind::AllViaServer
                                                     : RpcKind::AllBuffered;
  // Validated before local delivery: otherwise a call refused for its arguments would run here and
  // on no other peer.
  auto bytes = Prepare(RpcRequest{view.viewID(), name, kind, Pack(args)});
  if (!bytes) return;
  // All and AllBuffered run here immediately, stamped with the estimated server time. AllViaServer
  // is left to On(RpcRelay), so it takes its place among the server's other messages.
  if (target != RpcTarget::AllViaServer) DeliverRpc(view, name, args, CallInfo{LocalPlayer(), Time()});
  if (connection_) connection_->Send(Channel::Reliable, *bytes);
}

void RoomClient::DeliverRpc(NetView& view, const std::string& method, const ValueList& args,
                            const CallInfo& info) {
  Object& o = view.object();
  std::string where = "RPC \"" + method + "\" on view " + std::to_string(view.viewID()) + " (\"" + o.name() + "\")";
  // Held as Refs in a separate list, because a called method may add or destroy components of the
  // object while the loop is running.
  std::vector<Ref<Component>> components;
  for (std::size_t i = 0; i < o.componentCount(); ++i) components.emplace_back(o.GetComponentAt(i));
  bool found = false;
  for (auto& ref : components) {
    Component* c = ref.get();
    if (!c) continue;
    const MethodTable* table = c->Methods();
    const MethodTable::Entry* entry = table ? table->Find(method, MethodKind::Rpc) : nullptr;
    if (!entry) continue;
    // Set before the call, so that wrong arguments give one precise error and not also the message
    // about a missing method. The loop goes on, and each component that has the method receives
    // the call.
    found = true;
    if (table->Call(*c, method, MethodKind::Rpc, args, info) == CallResult::BadArguments) {
      Error(where + " refused: " + MethodTable::Signature(*entry) + " cannot take " + Kinds(args));
    }
  }
  if (!found) Error(where + ": no component there has it");
}

// ---- the frame ------------------------------------------------------------------------------

void RoomClient::OnDeliver() {
  Poll();
  // For a connection started at local time 10, the attempt is abandoned at the first delivery
  // after 25.
  if (state_ == ClientState::Connecting && LocalTime() - connectStarted_ > kConnectTimeout && connection_) {
    Error("no answer from region \"" + region_ + "\"");
    connection_->Close();
    connection_.reset();
    // Queued as if the transport had reported it, so messages that had already arrived are applied
    // before the session ends.
    pending_.emplace_back(TransportClosed{Reason::ConnectFailed});
  } else if (state_ != ClientState::Connecting && connection_ && LocalTime() - lastHeard_ > serverTimeout_) {
    // The server answers every keep-alive: this long a silence is a dead link or a dead
    // server, whatever the transport still believes.
    Error("no word from region \"" + region_ + "\" for " + std::to_string(LocalTime() - lastHeard_) + " s");
    connection_->Close();
    connection_.reset();
    pending_.emplace_back(TransportClosed{Reason::Timeout});
  }
  Drain();
}

void RoomClient::Poll() {
  if (!connection_) return;
  events_.clear();
  connection_->Poll(LocalTime(), events_);
  // Any event counts as a sign of life, time replies included, even when its content is kept back
  // by a level load.
  if (!events_.empty()) lastHeard_ = LocalTime();
  for (TransportEvent& e : events_) {
    if (e.type == TransportEvent::Type::Connected) {
      if (state_ == ClientState::Connecting) {
        // Remembers which name the Hello carried; On(Welcome) compares it with the current one.
        helloNickname_ = nickname_;
        Send(Hello{kProtocolVersion, current_.appVersion, userId_, nickname_});
      }
      continue;
    }
    if (e.type == TransportEvent::Type::Disconnected) {
      // Later sends go nowhere; the state changes when the end is delivered, in order.
      connection_.reset();
      pending_.emplace_back(TransportClosed{e.reason});
      // Ends the loop because connection_ is gone; later events of this batch are dropped.
      return;
    }
    // After a message that cannot be decoded the rest of the stream is not used: the connection
    // closes, and the client state follows once the queue reaches the entry added below.
    auto d = DecodeServerMessage(e.data);
    if (!d.ok()) {
      Error(std::string("the server sent a malformed ") + std::string(OpName(d.op)) + ": " + d.text);
      connection_->Close();
      connection_.reset();
      pending_.emplace_back(TransportClosed{Reason::Malformed});
      return;
    }
    ServerMessage& m = *d.message;
    if (auto* reply = std::get_if<TimeReply>(&m)) {
      // Not held by a level load: the arrival time is what the clock needs.
      clock_.AddSample(reply->clientTime, e.receivedAt, reply->serverTime);
      continue;
    }
    // The clock is seeded at arrival with the receive time, while the Welcome itself still goes
    // through the queue and changes the state there.
    if (auto* welcome = std::get_if<Welcome>(&m)) clock_.Seed(e.receivedAt, welcome->serverTime);
    if (held_ && std::holds_alternative<StreamBatch>(m)) {
      // Stream state goes stale at once; a long hold keeps only the newest batches.
      std::size_t batches = 0;
      for (auto& in : pending_) {
        if (auto* sm = std::get_if<ServerMessage>(&in); sm && std::holds_alternative<StreamBatch>(*sm)) ++batches;
      }
      if (batches >= kHeldStreamBatches) continue;
    }
    pending_.emplace_back(std::move(m));
  }
}

void RoomClient::Drain() {
  // held_ is tested on each turn, so a callback that calls LoadLevel stops the loop and the
  // remaining entries wait for the new scene.
  while (!held_ && !pending_.empty()) {
    // Moved out and removed before it is handled, since a handler may call Disconnect, which
    // clears pending_, or add notices to it.
    Incoming in = std::move(pending_.front());
    pending_.pop_front();
    std::visit(Overloaded{[&](ServerMessage& m) { Apply(m); },
                          [&](TransportClosed& c) { Apply(c); },
                          [&](Notice& n) { n(); }},
               in);
  }
}

void RoomClient::Apply(ServerMessage& m) {
  std::visit([&](auto& message) { On(message); }, m);
}

void RoomClient::Apply(const TransportClosed& closed) {
  // The session may already have been ended by an earlier entry; a second end must not notify
  // again.
  if (state_ == ClientState::Disconnected) return;
  // After a refusal for misbehaviour, that verdict outweighs whatever reason the transport gives
  // for the closing.
  EndConnection(expelled_ ? DisconnectCause::ProtocolViolation : CauseOf(closed.reason));
}

void RoomClient::OnLateTick() {
  if (!connection_ || !IsConnected()) return;
  double now = LocalTime();
  // On(Welcome) sets both timers to 0, so the first ping and keep-alive go out at the first late
  // tick after it.
  if (now >= nextPing_) {
    // Unreliable suits a clock sample: a lost request is replaced by the next one, while a resent
    // one would arrive late and show a longer trip than the link really has.
    Send(TimeRequest{now}, Channel::Unreliable);
    nextPing_ = now + (clock_.sampleCount() < kFastPings ? kPingFast : kPingSlow);
  }
  if (now >= nextKeepAlive_) {
    Send(KeepAlive{});
    nextKeepAlive_ = now + kKeepAlive;
  }
  WriteStream();
}

void RoomClient::OnEndOfFrame() {
  if (connection_) connection_->Flush();
}

void RoomClient::WriteStream() {
  if (!InRoom() || sendRate_ <= 0) return;
  // Every peer of the room writes on the same ticks of the server clock, so the server can
  // batch the room; the room's phase keeps rooms from all writing at one instant.
  auto tick = static_cast<long long>(std::floor(Time() * sendRate_ - room_.streamPhase));
  // Compares for inequality, so a frame writes at most once. Ticks skipped by a slow frame are not
  // made up for, as the stream carries the state of the moment.
  if (tick == lastStreamTick_) return;
  lastStreamTick_ = tick;

  // Gathered before any observer runs, because OnSerializeView is component code and may create or
  // destroy views while views_ is being walked.
  std::vector<Ref<NetView>> mine;
  for (auto& [id, ref] : views_) {
    if (NetView* v = ref.get(); v && v->isActiveAndEnabled() && v->isMine()) mine.push_back(ref);
  }
  StreamUpdate update;
  std::size_t bytes = 0;
  std::vector<Ref<Component>> keep;
  StreamInfo info{LocalPlayer(), Time()};
  for (auto& ref : mine) {
    NetView* v = ref.get();
    if (!v) continue;
    auto observers = Observers(*v, keep);
    if (observers.empty()) continue;
    // All observers of a view append to one stream in component order. The receiving side reads in
    // its own component order, so both must have the same observers in the same order.
    NetStream stream(true);
    for (std::size_t i = 0; i < observers.size(); ++i) {
      if (keep[i]) observers[i]->OnSerializeView(stream, info);
    }
    // Observers with nothing to say write nothing, and the view then takes no room in the message.
    if (stream.values().empty()) continue;
    PackedValues packed = PackCompact(stream.values());
    WireReader check(ByteSpan{});
    // Each entry is checked by itself, so one view with too much or unsuitable data loses its own
    // entry; inside the finished update it would make Send refuse all of them.
    if (packed.bytes.size() > kMaxStreamEntryBytes || !ValidateValueList(packed.bytes, check)) {
      Error("state stream of view " + std::to_string(v->viewID()) + " not sent: " +
            (check.ok() ? std::to_string(packed.bytes.size()) + " bytes, limit " + std::to_string(kMaxStreamEntryBytes)
                        : check.errorText()));
      continue;
    }
    // With 12000 bytes gathered, an entry of 400 would make 12400, above the 12288 limit, so the
    // gathered ones go first. The test for empty lets a large entry start a message by itself.
    if (!update.entries.empty() &&
        (bytes + packed.bytes.size() > kStreamMessageBytes || update.entries.size() >= kMaxStreamEntries)) {
      Send(update, Channel::Unreliable);
      update.entries.clear();
      bytes = 0;
    }
    // Counts 8 bytes per entry on top of its values, so two entries of 100 bytes add up to 216.
    bytes += packed.bytes.size() + 8;
    update.entries.push_back(StreamEntry{v->viewID(), std::move(packed)});
  }
  if (!update.entries.empty()) Send(update, Channel::Unreliable);
}

// ---- sending --------------------------------------------------------------------------------

std::optional<Bytes> RoomClient::Prepare(const ClientMessage& m) {
  Bytes bytes = Encode(m);
  // What the server would refuse (and disconnect us for) is refused here instead.
  auto check = DecodeClientMessage(bytes);
  if (!check.ok()) {
    Error(std::string(OpName(check.op)) + " not sent: " + check.text);
    return std::nullopt;
  }
  return bytes;
}

// True means that the message passed its check. It is also returned when connection_ is already
// gone, in which case the end of the session is waiting in pending_ and will correct the state.
bool RoomClient::Send(const ClientMessage& m, Channel channel) {
  auto bytes = Prepare(m);
  if (!bytes) return false;
  if (connection_) connection_->Send(channel, *bytes);
  return true;
}

// ---- what the server says -------------------------------------------------------------------

template <class F>
void RoomClient::Notify(F&& call) {
  // The receivers are the enabled components of this moment; one that a callback destroys or
  // disables is skipped.
  std::vector<Ref<Component>> targets;
  // Taken as a snapshot of Refs, since callbacks may create or remove components. A component
  // added by a callback is not called in this round.
  for (Component* c : detail::ActiveComponentsWhere(typeid(RoomCallbacks), &detail::IsA<RoomCallbacks>)) {
    if (c->isActiveAndEnabled()) targets.emplace_back(c);
  }
  for (auto& ref : targets) {
    Component* c = ref.get();
    if (c && c->isActiveAndEnabled()) call(*dynamic_cast<RoomCallbacks*>(c));
  }
}

void RoomClient::On(Welcome& m) {
  // A Welcome outside the Connecting state has nothing to complete and is ignored.
  if (state_ != ClientState::Connecting) return;
  // The server's name for the region replaces the requested one and is what CloudRegion reports
  // from here on.
  region_ = m.region;
  state_ = ClientState::ConnectedToMaster;
  nextPing_ = 0;
  nextKeepAlive_ = 0;
  // A nickname chosen after the Hello went out was only stored: the server learns it now.
  if (nickname_ != helloNickname_) Send(SetNickname{nickname_});
  Info("connected to region \"" + region_ + "\"");
  Notify([](RoomCallbacks& c) { c.OnConnectedToMaster(); });
}

void RoomClient::On(JoinedLobby&) {
  if (state_ != ClientState::JoiningLobby) return;
  state_ = ClientState::JoinedLobby;
  Notify([](RoomCallbacks& c) { c.OnJoinedLobby(); });
}

void RoomClient::On(JoinRandomFailed& m) {
  // Restored before the callbacks run, so that OnJoinRandomFailed can call CreateRoom directly; in
  // the Joining state that call would be refused.
  if (state_ == ClientState::Joining) state_ = beforeJoin_;
  Info("no random room to join: " + m.text);
  int code = static_cast<int>(m.reason);
  Notify([&](RoomCallbacks& c) { c.OnJoinRandomFailed(code, m.text); });
}

// Just remembered here: the room's contents come with JoinedRoom, which then sends OnCreatedRoom.
void RoomClient::On(RoomCreated&) { created_ = true; }

void RoomClient::On(CreateRoomFailed& m) {
  if (state_ == ClientState::Joining) state_ = beforeJoin_;
  created_ = false;
  Error("room creation failed: " + std::string(ReasonName(m.reason)) + " (" + m.text + ")");
  int code = static_cast<int>(m.reason);
  Notify([&](RoomCallbacks& c) { c.OnCreateRoomFailed(code, m.text); });
}

void RoomClient::On(JoinedRoom& m) {
  bool fromLobby = beforeJoin_ == ClientState::JoinedLobby;
  // Copied and cleared before the callbacks, so that the flag cannot mark a later join as a
  // creation.
  bool created = created_;
  created_ = false;
  room_.Reset(m);
  // The server has every nickname this peer set (each is sent as it is set), but one set while
  // the join was on its way can reach it after the snapshot was made.
  if (ClientPlayer* self = room_.FindPresent(room_.local)) self->nickname = nickname_;
  state_ = ClientState::Joined;
  // View numbers restart with each room, since they are built from the actor number received with
  // this join.
  nextView_ = 0;
  lastStreamTick_ = -1;
  Info("joined room \"" + room_.name + "\" as player " + std::to_string(room_.local));
  // Sent after the room and state_ are filled in, so callbacks can already use room calls. The
  // order is fixed: lobby left, room created, room joined.
  if (fromLobby) Notify([](RoomCallbacks& c) { c.OnLeftLobby(); });
  if (created) Notify([](RoomCallbacks& c) { c.OnCreatedRoom(); });
  Notify([](RoomCallbacks& c) { c.OnJoinedRoom(); });
}

void RoomClient::On(LeftRoom&) {
  // Joined is accepted as well, so a LeftRoom that this peer did not ask for also takes it out of
  // the room.
  if (state_ != ClientState::Leaving && state_ != ClientState::Joined) return;
  DestroyNetworked([](const NetView&) { return true; });
  room_.Clear();
  // The client lands outside the lobby even if it entered the room from there, so JoinLobby is
  // needed again; the second notification below announces this state.
  state_ = ClientState::ConnectedToMaster;
  Notify([](RoomCallbacks& c) { c.OnLeftRoom(); });
  Notify([](RoomCallbacks& c) { c.OnConnectedToMaster(); });
}

void RoomClient::On(PlayerEntered& m) {
  if (!InRoom()) return;
  room_.Add(m.player);
  PlayerHandle who{m.player.actor};
  Notify([&](RoomCallbacks& c) { c.OnPlayerEnteredRoom(who); });
}

void RoomClient::On(PlayerLeft& m) {
  if (!InRoom()) return;
  PlayerHandle who{m.actor};
  // The room removes a leaver's networked objects on every peer.
  DestroyNetworked([&](const NetView& v) { return v.creator() == who; });
  // Removed before the callbacks, which receive the handle of a player who is already out of the
  // room's present players.
  room_.Remove(m.actor);
  Notify([&](RoomCallbacks& c) { c.OnPlayerLeftRoom(who); });
}

void RoomClient::On(PlayerInactive& m) {
  ClientPlayer* p = InRoom() ? room_.FindPresent(m.actor) : nullptr;
  // A repeated report of the same status changes nothing and causes no callback.
  if (!p || p->inactive == m.inactive) return;
  p->inactive = m.inactive;
  PlayerHandle who{m.actor};
  bool inactive = m.inactive;
  Notify([&](RoomCallbacks& c) { c.OnPlayerInactiveChanged(who, inactive); });
}

void RoomClient::On(MasterSwitched& m) {
  if (!InRoom()) return;
  // Set first, so IsMasterClient already gives the new answer inside OnMasterClientSwitched.
  room_.master = m.actor;
  PlayerHandle who{m.actor};
  Notify([&](RoomCallbacks& c) { c.OnMasterClientSwitched(who); });
}

void RoomClient::On(RoomPropertiesChanged& m) {
  if (!InRoom()) return;
  net::Apply(room_.properties, m.changes);
  Table changed = JoinChanges(m.changes);
  Notify([&](RoomCallbacks& c) { c.OnRoomPropertiesUpdate(changed); });
}

void RoomClient::On(RoomFlagsChanged& m) {
  if (!InRoom()) return;
  room_.open = m.open;
  room_.visible = m.visible;
  bool open = m.open, visible = m.visible;
  Notify([&](RoomCallbacks& c) { c.OnRoomFlagsUpdate(open, visible); });
}

void RoomClient::On(PlayerPropertiesChanged& m) {
  // Changes for a player who is not present have nothing to apply to and are dropped without a
  // callback.
  ClientPlayer* p = InRoom() ? room_.FindPresent(m.actor) : nullptr;
  if (!p) return;
  net::Apply(p->properties, m.changes);
  Table changed = JoinChanges(m.changes);
  PlayerHandle who{m.actor};
  Notify([&](RoomCallbacks& c) { c.OnPlayerPropertiesUpdate(who, changed); });
}

void RoomClient::On(NicknameChanged& m) {
  // Updates the stored name without a notification; readers see it the next time they look the
  // player up.
  if (ClientPlayer* p = InRoom() ? room_.FindPresent(m.actor) : nullptr) p->nickname = m.nickname;
}

void RoomClient::On(RpcRelay& m) {
  if (!InRoom()) return;
  NetView* view = FindView(m.view);
  // Logged as information because this can happen in normal play: the object may have been
  // destroyed here while the call was on its way.
  if (!view) {
    Info("RPC \"" + m.method + "\" for view " + std::to_string(m.view) + " has no receiver here");
    return;
  }
  // The counterpart of the ownership test in Rpc, applied to the sender. Scene views skip it, as
  // any player may call on those.
  if (IsNetworkedView(m.view) && view->creator().actorNumber != m.sender) {
    Error("RPC \"" + m.method + "\" on view " + std::to_string(m.view) + " from player " +
          std::to_string(m.sender) + ", who does not own it: ignored");
    return;
  }
  // Carries the server's own time for the call, whereas local delivery in Rpc uses this peer's
  // estimate of it.
  DeliverRpc(*view, m.method, Unpack(m.args), CallInfo{PlayerHandle{m.sender}, m.serverTime});
}

void RoomClient::On(InstantiateRelay& m) {
  if (!InRoom()) return;
  // The existing view keeps its number. Building a second object would make Register hand the
  // number to the newer view and cut off the first.
  if (FindView(m.view)) {
    Error("networked creation of \"" + m.path + "\" with view " + std::to_string(m.view) + ": the view exists");
    return;
  }
  Template templ = Resources::Load(m.path);
  if (!templ) {
    Error("networked creation by player " + std::to_string(m.owner) + ": no template at \"" + m.path + "\"");
    return;
  }
  Create(templ, m.view, PlayerHandle{m.owner}, m.position, m.rotation);
}

void RoomClient::On(DestroyRelay& m) {
  if (!InRoom()) return;
  int id = m.view;
  // An unknown number matches nothing and has no effect; scene views cannot be removed this way,
  // since DestroyNetworked passes over them.
  DestroyNetworked([id](const NetView& v) { return v.viewID() == id; });
}

void RoomClient::On(DestroyAllRelay&) {
  if (!InRoom()) return;
  DestroyNetworked([](const NetView&) { return true; });
}

void RoomClient::On(StreamBatch& m) {
  if (!InRoom()) return;
  std::vector<Ref<Component>> keep;
  for (StreamRelayEntry& e : m.entries) {
    NetView* view = FindView(e.view);
    // A peer's own views are the source of their state, so applying a relayed, older copy would
    // pull them back.
    if (!view || view->isMine()) continue;
    if (IsNetworkedView(e.view) && view->creator().actorNumber != e.sender) continue;
    // Guards against an observer that destroys the view during the loop; the remaining observers
    // are then skipped.
    Ref<NetView> alive(view);
    auto observers = Observers(*view, keep);
    if (observers.empty()) continue;
    // One reading stream is shared by all observers of the view, each continuing where the one
    // before stopped.
    NetStream stream = NetStream::ForReading(Unpack(e.values));
    StreamInfo info{PlayerHandle{e.sender}, m.serverTime};
    for (std::size_t i = 0; i < observers.size(); ++i) {
      if (keep[i] && alive) observers[i]->OnSerializeView(stream, info);
    }
  }
}

void RoomClient::On(Refusal& m) {
  std::string text = std::string(OpName(m.op)) + " refused by the server: " + std::string(ReasonName(m.reason)) +
                     " (" + m.text + ")";
  Error(text);
  if (IsMisbehaviour(m.reason)) {
    // The session does not end here. The flag waits for the connection's end, which Apply then
    // reports as ProtocolViolation, and OnErrorInfo is not sent for this kind of refusal.
    expelled_ = true;
    return;
  }
  Notify([&](RoomCallbacks& c) { c.OnErrorInfo(text); });
}

// Poll uses up time replies before they reach the queue; the empty overload exists because
// std::visit needs a handler for each alternative.
void RoomClient::On(TimeReply&) {}

}  // namespace scramble::net
