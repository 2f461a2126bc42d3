/*
 * Keeps this peer's copy of the room and changes it from two sides. A local setter checks the
 * request, sends it and, for flags and properties, applies it only if the send succeeded. The On
 * overloads apply what the server reports and, except for nicknames, notify the components
 * directly. Local property changes queue their notification in the inbox instead. Code here that
 * writes a field of room_ directly calls Touch() afterwards, and new code must do the same.
 */
#include "net/client/RoomState.h"

namespace scramble::net {

void RoomState::Enter(const JoinedRoom& joined, const std::string& localNickname) {
  room_.Reset(joined);
  // Replaces the nickname from the snapshot, so this must come after Reset.
  if (ClientPlayer* self = room_.FindPresent(room_.local)) self->nickname = localNickname;
  room_.Touch();
}

// ---- queries --------------------------------------------------------------------------------

std::vector<PlayerHandle> RoomState::PlayerList() const {
  std::vector<PlayerHandle> out;
  if (!session_.InRoom()) return out;
  out.reserve(room_.players.size());
  for (const auto& [actor, p] : room_.players) out.push_back(PlayerHandle{actor});
  return out;
}

const ClientPlayer* RoomState::FindPlayer(PlayerHandle player) const {
  return session_.InRoom() ? room_.Find(player.actorNumber) : nullptr;
}

// ---- this peer's changes --------------------------------------------------------------------

void RoomState::SetOpen(bool open) {
  if (!log_.Require(session_.InRoom(), "SetOpen", "not in a room")) return;
  // Any player may close the room, but only the master may reopen it. With `open` true, room_.open
  // false and another peer as master, all three tests fail and the call is refused. If the room is
  // already open the check passes and the next one returns without sending.
  if (!log_.Require(!open || room_.open || IsMasterClient(), "SetOpen", "only the master client opens the room")) {
    return;
  }
  if (open == room_.open) return;  // nothing would change
  // The message carries both flags, with kOpen naming the one meant and the other sent at its
  // current value. A failed send returns before the local copy changes.
  if (!session_.Send(SetRoomFlags{SetRoomFlags::kOpen, open, room_.visible})) return;
  room_.open = open;
  room_.Touch();
}

void RoomState::SetVisible(bool visible) {
  if (!log_.Require(session_.InRoom(), "SetVisible", "not in a room")) return;
  // The same rule as in SetOpen: anyone may hide the room, only the master may show it again.
  if (!log_.Require(!visible || room_.visible || IsMasterClient(), "SetVisible",
                    "only the master client shows the room")) {
    return;
  }
  if (visible == room_.visible) return;  // nothing would change
  if (!session_.Send(SetRoomFlags{SetRoomFlags::kVisible, room_.open, visible})) return;
  room_.visible = visible;
  room_.Touch();
}

void RoomState::SetRoomProperties(const Table& changes) {
  if (!log_.Require(session_.InRoom(), "SetRoomProperties", "not in a room")) return;
  if (!log_.Require(IsMasterClient(), "SetRoomProperties", "only the master client sets room properties")) return;
  PropertyChanges pc = SplitChanges(changes);
  // The `net::` is needed because inside this class the plain name means the method, not the
  // message.
  if (!session_.Send(net::SetRoomProperties{pc})) return;
  net::Apply(room_.properties, pc);
  room_.Touch();
  Table changed = JoinChanges(pc);
  // Queued rather than called, so the callbacks run when the inbox delivers them and not inside
  // the caller's own call. The table is captured by value because the local one is gone by then.
  inbox_.Queue([changed] { NotifyRoomCallbacks([&](RoomCallbacks& c) { c.OnRoomPropertiesUpdate(changed); }); });
}

void RoomState::SetLocalPlayerProperties(const Table& changes) {
  if (!log_.Require(session_.InRoom(), "SetLocalPlayerProperties", "not in a room")) return;
  PropertyChanges pc = SplitChanges(changes);
  if (!session_.Send(SetPlayerProperties{room_.local, pc})) return;
  // Only this peer's own player is changed, so the master role is not required.
  if (ClientPlayer* p = room_.FindPresent(room_.local)) net::Apply(p->properties, pc);
  room_.Touch();
  Table changed = JoinChanges(pc);
  // Copied now, so the notification names the right player even if room_ has changed by the time
  // it is delivered.
  PlayerHandle local{room_.local};
  inbox_.Queue([local, changed] {
    NotifyRoomCallbacks([&](RoomCallbacks& c) { c.OnPlayerPropertiesUpdate(local, changed); });
  });
}

// Does nothing outside a room; Enter puts the session's nickname in place on the next join.
void RoomState::ShowLocalNickname() {
  if (ClientPlayer* p = session_.InRoom() ? room_.FindPresent(room_.local) : nullptr) {
    p->nickname = session_.nickname();
    room_.Touch();
  }
}

bool RoomState::SetMasterClient(PlayerHandle player) {
  if (!log_.Require(session_.InRoom(), "SetMasterClient", "not in a room")) return false;
  if (!log_.Require(IsMasterClient(), "SetMasterClient", "only the master client hands the role over")) return false;
  const ClientPlayer* p = room_.FindPresent(player.actorNumber);
  if (!log_.Require(p != nullptr, "SetMasterClient",
                    "player " + std::to_string(player.actorNumber) + " is not in the room")) {
    return false;
  }
  // `p` can be read here because the check above has already returned for a missing player.
  if (!log_.Require(!p->inactive, "SetMasterClient", "player " + std::to_string(player.actorNumber) + " is inactive")) {
    return false;
  }
  // room_.master is left alone: the role moves only when MasterSwitched arrives, so until then
  // this peer still answers as master.
  return session_.Send(SetMaster{player.actorNumber});
}

// ---- the server's updates -------------------------------------------------------------------

void RoomState::On(PlayerEntered& m) {
  if (!session_.InRoom()) return;
  // Added before the notification, so a callback that lists the players finds the newcomer.
  room_.Add(m.player);
  PlayerHandle who{m.player.actor};
  NotifyRoomCallbacks([&](RoomCallbacks& c) { c.OnPlayerEnteredRoom(who); });
}

void RoomState::On(PlayerLeft& m) {
  if (!session_.InRoom()) return;
  PlayerHandle who{m.actor};
  // Removed before the notification, so callbacks see the room without the leaver and get only the
  // handle.
  room_.Remove(m.actor);
  NotifyRoomCallbacks([&](RoomCallbacks& c) { c.OnPlayerLeftRoom(who); });
}

void RoomState::On(PlayerInactive& m) {
  ClientPlayer* p = session_.InRoom() ? room_.FindPresent(m.actor) : nullptr;
  // A repeated mark is dropped: if the player is already inactive and the message says inactive
  // again, no callback runs.
  if (!p || p->inactive == m.inactive) return;
  p->inactive = m.inactive;
  room_.Touch();
  PlayerHandle who{m.actor};
  bool inactive = m.inactive;
  NotifyRoomCallbacks([&](RoomCallbacks& c) { c.OnPlayerInactiveChanged(who, inactive); });
}

void RoomState::On(MasterSwitched& m) {
  if (!session_.InRoom()) return;
  // Set before the callbacks, so IsMasterClient() already answers for the new master inside them.
  room_.master = m.actor;
  room_.Touch();
  PlayerHandle who{m.actor};
  NotifyRoomCallbacks([&](RoomCallbacks& c) { c.OnMasterClientSwitched(who); });
}

void RoomState::On(RoomPropertiesChanged& m) {
  if (!session_.InRoom()) return;
  net::Apply(room_.properties, m.changes);
  room_.Touch();
  Table changed = JoinChanges(m.changes);
  NotifyRoomCallbacks([&](RoomCallbacks& c) { c.OnRoomPropertiesUpdate(changed); });
}

void RoomState::On(RoomFlagsChanged& m) {
  if (!session_.InRoom()) return;
  // Both flags are overwritten with the server's values. This is also the only place that raises
  // OnRoomFlagsUpdate; SetOpen and SetVisible queue no notification of their own.
  room_.open = m.open;
  room_.visible = m.visible;
  room_.Touch();
  bool open = m.open, visible = m.visible;
  NotifyRoomCallbacks([&](RoomCallbacks& c) { c.OnRoomFlagsUpdate(open, visible); });
}

void RoomState::On(PlayerPropertiesChanged& m) {
  ClientPlayer* p = session_.InRoom() ? room_.FindPresent(m.actor) : nullptr;
  // Changes for a player who is not present are dropped without a callback.
  if (!p) return;
  net::Apply(p->properties, m.changes);
  room_.Touch();
  Table changed = JoinChanges(m.changes);
  PlayerHandle who{m.actor};
  NotifyRoomCallbacks([&](RoomCallbacks& c) { c.OnPlayerPropertiesUpdate(who, changed); });
}

// No callback announces a nickname, so components see the new one when they next ask for it.
void RoomState::On(NicknameChanged& m) {
  if (ClientPlayer* p = session_.InRoom() ? room_.FindPresent(m.actor) : nullptr) {
    p->nickname = m.nickname;
    room_.Touch();
  }
}

}  // namespace scramble::net
