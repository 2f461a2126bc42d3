#pragma once
/// `StreamWriter`: writes the state stream of this peer's views.
///
/// Every peer of a room writes on the same ticks of the server clock, shifted by the room's
/// phase (tick = floor(server time x rate - phase)), so the server can batch the room and rooms
/// do not all write at one instant. On each tick every active view this peer owns asks its
/// `NetObserved` components to write; the entries go out in the stream's compact form, as few
/// `StreamUpdate`s as the message limits allow, on the unreliable channel.

#include "net/client/ClientSession.h"
#include "net/client/ClientSupport.h"
#include "net/client/RoomState.h"
#include "net/client/ViewRegistry.h"

namespace scramble::net {

class StreamWriter {
 public:
  StreamWriter(ClientLog log, ClientSession& session, RoomState& room, ViewRegistry& views)
      : log_(log), session_(session), room_(room), views_(views) {}

  int rate() const { return rate_; }
  /// Writes per second, 0 to 100 (0: none); refused (logged) otherwise.
  void SetRate(int perSecond);
  /// A room was entered: the next tick writes, whatever was written before.
  void Restart() { lastTick_ = -1; }
  /// Writes if a tick has begun since the last write.
  void Write();

 private:
  ClientLog log_;
  ClientSession& session_;
  RoomState& room_;
  ViewRegistry& views_;
  int rate_ = NetView::kDefaultSendRate;
  long long lastTick_ = -1;
};

}  // namespace scramble::net
