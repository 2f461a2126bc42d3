/// One client connection of a client host.
#include "net/server/EnetClientHostImpl.h"

namespace scramble::net {

using namespace enet_internal;

namespace {

// Sends and receives for one slot of a client host, whose state it keeps alive through a shared
// pointer. The host fills the slot's event queue and `Poll` drains it; closing ends the peer and
// frees the slot.
class EnetConnection : public ClientConnection {
 public:
  EnetConnection(std::shared_ptr<EnetClientHost::Impl> host, std::uintptr_t slot) : host_(std::move(host)), slot_(slot) {}
  ~EnetConnection() override { Close(); }

  void Send(Channel channel, ByteSpan bytes) override {
    auto* s = SlotOf();
    // Messages sent before the connect event is handled, or after the peer is gone, are dropped,
    // not queued.
    if (!s || !s->peer || !s->connected) return;
    ENetPacket* packet = MakePacket(channel, bytes);
    if (enet_peer_send(s->peer, ChannelId(channel), packet) != 0) enet_packet_destroy(packet);
  }

  void Poll(double now, std::vector<TransportEvent>& out) override {
    if (host_->single) host_->Service();
    auto* s = SlotOf();
    if (!s || s->events.empty()) return;
    // Arrival stamps move from the host's clock to the caller's.
    double hostNow = Seconds(host_->start);
    for (auto& [at, e] : s->events) {
      // If the host's clock reads 12.0, an event stamped 11.5 is 0.5 s old, so with `now` at 100
      // it becomes 99.5.
      e.receivedAt = now - (hostNow - at);
      out.push_back(std::move(e));
    }
    s->events.clear();
  }

  void Flush() override {
    if (host_->single && host_->host) enet_host_flush(host_->host);
  }

  void Close() override { CloseFor(Reason::ClientRequested); }
  void Abandon() override { CloseFor(Reason::Resumed); }

 private:
  void CloseFor(Reason reason) {
    EnetClientHost::Impl::Slot* s = SlotOf();
    // The slot is already released when the destructor runs after `Close` or `Abandon`.
    if (!s) return;
    if (ENetPeer* peer = s->peer) {
      peer->data = nullptr;
      enet_peer_disconnect_now(peer, static_cast<enet_uint32>(reason));
    }
    *s = EnetClientHost::Impl::Slot{};
  }

 public:

 private:
  // Looked up on each use, since a new connection can grow the vector and move its slots.
  EnetClientHost::Impl::Slot* SlotOf() { return host_->Find(slot_); }
  std::shared_ptr<EnetClientHost::Impl> host_;
  std::uintptr_t slot_;
};

}  // namespace

std::unique_ptr<ClientConnection> MakeEnetConnection(std::shared_ptr<EnetClientHost::Impl> host, std::uintptr_t slot) {
  return std::make_unique<EnetConnection>(std::move(host), slot);
}

}  // namespace scramble::net
