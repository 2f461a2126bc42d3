#pragma once
/// Reused blocks for the bytes of the packets a server host sends.

#include "net/server/EnetCommon.h"

#include <cstring>
#include <vector>

namespace scramble::net::enet_internal {

/// The bytes of the packets a server sends, kept for reuse: a server sends one packet per
/// recipient and tick, nearly all of them smaller than a block, and ENet would otherwise
/// allocate and free each one's bytes. A packet made here returns its block when ENet is done
/// with it; the pool must outlive the host's packets (the host is destroyed first).
class PacketPool {
 public:
  static constexpr std::size_t kBlockBytes = 2048;
  static constexpr std::size_t kMaxFreeBlocks = 8192;

  PacketPool() = default;
  PacketPool(const PacketPool&) = delete;
  PacketPool& operator=(const PacketPool&) = delete;
  ~PacketPool() {
    for (std::uint8_t* block : free_) delete[] block;
  }

  ENetPacket* Make(Channel channel, ByteSpan bytes) {
    if (bytes.size() > kBlockBytes) return MakePacket(channel, bytes);
    std::uint8_t* block;
    if (free_.empty()) {
      block = new std::uint8_t[kBlockBytes];
    } else {
      block = free_.back();
      free_.pop_back();
    }
    std::memcpy(block, bytes.data(), bytes.size());
    enet_uint32 flags = (channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0) | ENET_PACKET_FLAG_NO_ALLOCATE;
    ENetPacket* packet = enet_packet_create(block, bytes.size(), flags);
    if (!packet) {
      Give(block);
      return nullptr;
    }
    packet->userData = this;
    packet->freeCallback = &PacketPool::Release;
    return packet;
  }

 private:
  static void Release(ENetPacket* packet) {
    static_cast<PacketPool*>(packet->userData)->Give(packet->data);
    packet->data = nullptr;
  }

  void Give(std::uint8_t* block) {
    if (free_.size() < kMaxFreeBlocks) {
      free_.push_back(block);
    } else {
      delete[] block;
    }
  }

  std::vector<std::uint8_t*> free_;
};

}  // namespace scramble::net::enet_internal
