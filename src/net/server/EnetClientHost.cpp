/// A client host: the UDP socket that client connections are opened from.
#include "net/server/EnetClientHostImpl.h"

#include <algorithm>

namespace scramble::net {

using namespace enet_internal;

// Opens one UDP socket and starts connections from it, each tied to a numbered slot in state the
// host shares with them. `Service` sorts ENet's events into the slots' queues, and a connection's
// `Poll` empties its own. A host for at most one connection is serviced by that connection; a
// larger one needs its owner to call `Service` and `Flush`.
EnetClientHost::EnetClientHost(std::size_t maxConnections, const std::string& bindHost)
    : impl_(std::make_shared<Impl>()) {
  InitializeEnet();
  impl_->single = maxConnections <= 1;
  ENetAddress local{};
  local.host = ENET_HOST_ANY;
  local.port = 0;
  // Leaves `host` null, which `Connect` then reports as an error.
  if (!bindHost.empty() && enet_address_set_host(&local, bindHost.c_str()) != 0) return;
  impl_->host = enet_host_create(bindHost.empty() ? nullptr : &local, std::min<std::size_t>(maxConnections, kMaxHostPeers), kChannels, 0, 0);
  if (impl_->host) {
    impl_->host->maximumPacketSize = kMaxServerMessageBytes;
    impl_->host->maximumWaitingData = kMaxWaitingMessages * kMaxServerMessageBytes;
    if (!impl_->single) {
      WidenSocketBuffers(impl_->host);
      impl_->batch = std::make_unique<EnetSocketBatch>(impl_->host->socket);
    }
  }
}

EnetClientHost::~EnetClientHost() = default;

std::unique_ptr<ClientConnection> EnetClientHost::Connect(const RegionAddress& address, std::string& error) {
  if (!impl_->host) {
    error = "cannot open a UDP socket";
    return nullptr;
  }
  ENetAddress a{};
  if (enet_address_set_host(&a, address.host.c_str()) != 0) {
    error = "unknown host \"" + address.host + "\"";
    return nullptr;
  }
  a.port = address.port;
  ENetPeer* peer = enet_host_connect(impl_->host, &a, kChannels, 0);
  if (!peer) {
    error = "no free connection slot";
    return nullptr;
  }
  // Numbers start at 1 because null peer data means no slot. Number and vector grow together, so
  // slot 3 is `slots[2]`.
  std::uintptr_t slot = impl_->nextSlot++;
  peer->data = reinterpret_cast<void*>(slot);
  impl_->slots.emplace_back();
  impl_->slots.back().used = true;
  impl_->slots.back().peer = peer;
  return MakeEnetConnection(impl_, slot);
}

void EnetClientHost::Service() { impl_->Service(); }

void EnetClientHost::Flush() { impl_->FlushAll(); }

}  // namespace scramble::net
