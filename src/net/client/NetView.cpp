// The platform's NetView, backed by the world's room client.
#include "net/client/RoomClient.h"

namespace scramble {

namespace {
net::RoomClient& ClientOf(const Component& c) { return c.world().Service<net::RoomClient>(); }
}  // namespace

// The switch has no default, so a value outside the listed causes falls through to "unknown". The
// results are string literals, so the returned view stays valid for the whole run.
std::string_view DisconnectCauseName(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::None: return "none";
    case DisconnectCause::ClientDisconnect: return "disconnected by this peer";
    case DisconnectCause::ConnectFailed: return "could not connect";
    case DisconnectCause::InvalidRegion: return "no server for the region";
    case DisconnectCause::ServerTimeout: return "the server stopped answering";
    case DisconnectCause::DisconnectByServer: return "disconnected by the server";
    case DisconnectCause::ProtocolViolation: return "refused by the server for a protocol violation";
  }
  return "unknown";
}

void NetView::SetViewID(int id) {
  // A refused number changes nothing: the view keeps its old number, creator and registration.
  if (id <= 0 || id >= kFirstNetworkedView) {
    world().log().Write(LogLevel::Error,
                        "NetView::SetViewID(" + std::to_string(id) + ") on \"" + object().name() +
                            "\": scene views are numbered from 1 to " + std::to_string(kFirstNetworkedView - 1),
                        world().frameCount());
    return;
  }
  net::RoomClient& client = ClientOf(*this);
  // Views register under their number, so the view leaves the registry while viewId_ still holds
  // the old one. Changing the number first would leave the old entry behind.
  if (registered_) client.Unregister(*this);
  viewId_ = id;
  // owner() answers with the master client for a scene view, so an earlier creator must not linger
  // here.
  creator_ = PlayerHandle{};
  client.Register(*this);
  registered_ = true;
}

// Unlike SetViewID, this does no range check and records the creator as given. The room client
// reaches it through NetViewAccess.
void NetView::AssignNetworked(int viewId, PlayerHandle creator) {
  net::RoomClient& client = ClientOf(*this);
  if (registered_) client.Unregister(*this);
  viewId_ = viewId;
  creator_ = creator;
  client.Register(*this);
  registered_ = true;
}

// A scene view's owner is looked up on each call, so it follows the master role as it moves.
PlayerHandle NetView::owner() const {
  if (isSceneView()) return ClientOf(*this).MasterClient();
  return creator_;
}

bool NetView::isMine() const {
  if (viewId_ == 0) return false;
  net::RoomClient& client = ClientOf(*this);
  if (isSceneView()) return client.IsMasterClient();
  // LocalPlayer() is handle 0 outside a room, so InRoom() is tested first to keep a creator of 0
  // from matching it.
  return client.InRoom() && creator_ == client.LocalPlayer();
}

void NetView::RPC(std::string_view method, RpcTarget target, ValueList args) {
  ClientOf(*this).Rpc(*this, method, target, std::move(args));
}

void NetView::Start() {}

void NetView::OnDestroy() {
  // A view that never got a number was never registered, and the flag keeps it from being
  // unregistered.
  if (registered_) ClientOf(*this).Unregister(*this);
  registered_ = false;
}

}  // namespace scramble
