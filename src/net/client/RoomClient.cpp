/*
 * Connects the parts of the room client: it builds them, runs their steps in the world's frame and
 * hands each delivered item to the part that handles it. Arrivals are received by the session,
 * drained from the inbox through Deliver, and server messages go on through Apply to the session,
 * the room state or the view registry. Entering and leaving a room come back from the session
 * through OnEnteredRoom and OnLeftRoom, which bring the other parts in line in a fixed order.
 * Sending happens later in the frame, with the flush at its end.
 */
#include "net/client/RoomClient.h"

namespace scramble::net {

namespace {

// Gathers the call operators of several lambdas into one object, so that std::visit picks the
// lambda by the alternative's type. There is no catch-all, so an alternative that no lambda
// accepts fails to compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Lets `Overloaded{...}` deduce its bases from the lambdas, whose types cannot be written out.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// Members are built in the order the header declares them, and each part takes references to
// earlier ones, so that order must be kept. The session gets *this before room_, views_ and
// writer_ exist, so it must not call OnEnteredRoom or OnLeftRoom while being constructed.
RoomClient::RoomClient(World& world)
    : inbox_(world),
      session_(world, ClientLog(world), inbox_, *this),
      room_(ClientLog(world), session_, inbox_),
      views_(ClientLog(world), session_, room_),
      writer_(ClientLog(world), session_, room_, views_) {}

RoomClient::~RoomClient() = default;

void RoomClient::SetLocalNickname(std::string nickname) {
  // The room's player is updated only when the session accepts the nickname, so a refused one is
  // not shown.
  if (session_.SetNickname(std::move(nickname))) room_.ShowLocalNickname();
}

void RoomClient::OnEnteredRoom(const JoinedRoom& joined) {
  // The room is filled first because the views and the writer both refer to it.
  room_.Enter(joined, session_.nickname());
  views_.OnEnteredRoom();
  writer_.Restart();
}

void RoomClient::OnLeftRoom() {
  // The networked objects go while the room's players and properties can still be read; clearing
  // first would take that data away.
  views_.DestroyAllNetworked();
  room_.Clear();
}

// ---- the frame ------------------------------------------------------------------------------

void RoomClient::OnSceneLoaded(const Scene&) { inbox_.OnSceneLoaded(); }

void RoomClient::OnDeliver() {
  // Receiving before draining lets what has just arrived be delivered in this same frame, unless a
  // level load holds it.
  session_.Receive();
  inbox_.Drain([this](ClientInbox::Incoming& in) { Deliver(in); });
}

void RoomClient::OnLateTick() {
  // Without a link neither liveness nor stream data is written.
  if (!session_.linkUp()) return;
  session_.SendLiveness();
  writer_.Write();
}

void RoomClient::OnEndOfFrame() { session_.Flush(); }

// A closed transport and local notices share the queue with server messages, so each takes effect
// in its turn, after what was queued before it.
void RoomClient::Deliver(ClientInbox::Incoming& in) {
  std::visit(Overloaded{[&](ServerMessage& m) { Apply(m); },
                        [&](ClientInbox::TransportClosed& c) { session_.OnTransportClosed(c.reason); },
                        [&](ClientInbox::Notice& n) { n(); }},
             in);
}

// Which part handles which message from the server.
void RoomClient::Apply(ServerMessage& m) {
  std::visit(Overloaded{
                 // the session: the connection, the lobby, entering and leaving rooms
                 [&](Welcome& x) { session_.On(x); },
                 [&](JoinedLobby& x) { session_.On(x); },
                 [&](JoinRandomFailed& x) { session_.On(x); },
                 [&](RoomCreated& x) { session_.On(x); },
                 [&](CreateRoomFailed& x) { session_.On(x); },
                 [&](JoinRoomFailed& x) { session_.On(x); },
                 [&](JoinedRoom& x) { session_.On(x); },
                 [&](LeftRoom& x) { session_.On(x); },
                 [&](Refusal& x) { session_.On(x); },
                 [&](TimeReply& x) { session_.On(x); },
                 [&](KeepAliveReply& x) { session_.On(x); },
                 [&](Redirect& x) { session_.On(x); },
                 [&](RoomList& x) { session_.On(x); },
                 // the room: its players, properties, flags and master
                 [&](PlayerEntered& x) { room_.On(x); },
                 [&](PlayerLeft& x) {
                   views_.On(x);  // the leaver's networked objects go first
                   // This runs the OnPlayerLeftRoom callbacks, so they come after the registry has
                   // dealt with the leaver's objects.
                   room_.On(x);
                 },
                 [&](PlayerInactive& x) { room_.On(x); },
                 [&](MasterSwitched& x) { room_.On(x); },
                 [&](RoomPropertiesChanged& x) { room_.On(x); },
                 [&](RoomFlagsChanged& x) { room_.On(x); },
                 [&](PlayerPropertiesChanged& x) { room_.On(x); },
                 [&](NicknameChanged& x) { room_.On(x); },
                 // the views: RPCs, networked objects and the others' state streams
                 [&](RpcRelay& x) { views_.On(x); },
                 [&](InstantiateRelay& x) { views_.On(x); },
                 [&](DestroyRelay& x) { views_.On(x); },
                 [&](DestroyAllRelay& x) { views_.On(x); },
                 [&](StreamBatch& x) { views_.On(x); },
             },
             m);
}

}  // namespace scramble::net
