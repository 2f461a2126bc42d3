#pragma once
/// A client host's state, shared by the host and the connections it opens.

#include "net/server/EnetCommon.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace scramble::net {

struct EnetClientHost::Impl {
  struct Slot {
    ENetPeer* peer = nullptr;
    bool used = false;  // a connection holds this slot
    bool connected = false;
    bool open = true;
    std::deque<std::pair<double, TransportEvent>> events;  // stamped on `start`
  };
  ENetHost* host = nullptr;
  bool single = true;  // serviced by its one connection
  std::unique_ptr<EnetSocketBatch> batch;  // a host for many connections reads and sends in batches
  enet_internal::SteadyClock::time_point start = enet_internal::SteadyClock::now();
  std::vector<Slot> slots;  // by slot number - 1; a load generator polls thousands per round
  std::uintptr_t nextSlot = 1;

  Slot* Find(std::uintptr_t slot) {
    if (slot == 0 || slot > slots.size() || !slots[slot - 1].used) return nullptr;
    return &slots[slot - 1];
  }

  ~Impl() {
    batch.reset();
    if (host) enet_host_destroy(host);
  }

  void Service() {
    if (!host) return;
    if (batch) {
      EnetSocketBatch::Scope scope(*batch);
      enet_internal::ServiceEvents(host, *batch, [&](ENetEvent& e) { Handle(e); });
      return;
    }
    ENetEvent e;
    int r = enet_host_service(host, &e, 0);
    while (r > 0) {
      Handle(e);
      r = enet_host_check_events(host, &e);
    }
  }

  void FlushAll() {
    if (!host) return;
    if (batch) {
      EnetSocketBatch::Scope scope(*batch);
      enet_host_flush(host);
      return;
    }
    enet_host_flush(host);
  }

  void Handle(ENetEvent& e) {
    Slot* found = Find(reinterpret_cast<std::uintptr_t>(e.peer->data));
    if (!found || !found->open) {
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      return;
    }
    Slot& slot = *found;
    TransportEvent t;
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        enet_internal::KeepThrottleOpen(e.peer);
        slot.connected = true;
        t.type = TransportEvent::Type::Connected;
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        t.type = TransportEvent::Type::Received;
        t.channel = e.channelID == enet_internal::kReliableChannel ? Channel::Reliable : Channel::Unreliable;
        t.data.assign(e.packet->data, e.packet->data + e.packet->dataLength);
        enet_packet_destroy(e.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        t.type = TransportEvent::Type::Disconnected;
        t.reason = enet_internal::ReasonFromData(e.data, slot.connected ? Reason::Timeout : Reason::ConnectFailed);
        slot.peer = nullptr;
        slot.open = false;
        break;
      case ENET_EVENT_TYPE_NONE:
        return;
    }
    slot.events.emplace_back(enet_internal::Seconds(start), std::move(t));
  }
};

/// A connection in slot `slot` of `host`.
std::unique_ptr<ClientConnection> MakeEnetConnection(std::shared_ptr<EnetClientHost::Impl> host, std::uintptr_t slot);

}  // namespace scramble::net
