#pragma once
/// `RoomState`: the room this peer is in, as the server's updates and this peer's own changes
/// leave it: its properties and flags, its players with their nicknames, properties and
/// inactive marks, and the master client.
///
/// Every query answers as for no room while the session is not in one. This peer's own changes
/// are checked here as the server will check them, applied at once and sent; the server's
/// updates are applied as the inbox delivers them, each followed by its notification.

#include "net/client/ClientRoom.h"
#include "net/client/ClientSession.h"
#include "net/client/ClientSupport.h"

#include <vector>

namespace scramble::net {

class RoomState {
 public:
  RoomState(ClientLog log, ClientSession& session, ClientInbox& inbox)
      : log_(log), session_(session), inbox_(inbox) {}

  /// The room while in one, else nullptr.
  const ClientRoom* room() const { return session_.InRoom() ? &room_ : nullptr; }

  /// A joined room's snapshot replaces everything. `localNickname` is shown for this peer: one
  /// set while the join was on its way can reach the server after the snapshot was made.
  void Enter(const JoinedRoom& joined, const std::string& localNickname);
  void Clear() { room_.Clear(); }

  // --- queries ---------------------------------------------------------------------------------
  PlayerHandle LocalPlayer() const { return PlayerHandle{session_.InRoom() ? room_.local : 0}; }
  std::vector<PlayerHandle> PlayerList() const;
  const ClientPlayer* FindPlayer(PlayerHandle player) const;
  bool IsMasterClient() const { return session_.InRoom() && room_.master == room_.local; }
  PlayerHandle MasterClient() const { return PlayerHandle{session_.InRoom() ? room_.master : 0}; }
  /// The room's share of a serialization tick, [0, 1).
  double streamPhase() const { return room_.streamPhase; }

  // --- this peer's changes ---------------------------------------------------------------------
  void SetOpen(bool open);
  void SetVisible(bool visible);
  void SetRoomProperties(const Table& changes);
  void SetLocalPlayerProperties(const Table& changes);
  /// Shows the session's current nickname for this peer's player.
  void ShowLocalNickname();
  bool SetMasterClient(PlayerHandle player);

  // --- the server's updates --------------------------------------------------------------------
  void On(PlayerEntered& m);
  void On(PlayerLeft& m);
  void On(PlayerInactive& m);
  void On(MasterSwitched& m);
  void On(RoomPropertiesChanged& m);
  void On(RoomFlagsChanged& m);
  void On(PlayerPropertiesChanged& m);
  void On(NicknameChanged& m);

 private:
  ClientLog log_;
  ClientSession& session_;
  ClientInbox& inbox_;
  ClientRoom room_;
};

}  // namespace scramble::net
