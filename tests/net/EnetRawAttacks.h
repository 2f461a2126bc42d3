#pragma once
// What an attacker sends below the wire protocol, at ENet's own level: connect requests that it
// never completes, and a UDP relay that loses the last fragment of every fragmented message a
// client sends through it. Used by the attack tests and by the attack tool (bench/).

#include <enet/enet.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace scramble::net::attacks {

/// One ENet connect request, as the first datagram of a handshake (`connectId` tells apart the
/// handshakes of one socket).
struct __attribute__((packed)) ConnectDatagram {
  enet_uint16 peerId;
  enet_uint16 sentTime;
  ENetProtocolConnect connect;
};

inline ConnectDatagram MakeConnectDatagram(enet_uint32 connectId) {
  ConnectDatagram d{};
  d.peerId = htons(static_cast<enet_uint16>(int{ENET_PROTOCOL_MAXIMUM_PEER_ID} | int{ENET_PROTOCOL_HEADER_FLAG_SENT_TIME}));
  d.sentTime = htons(1);
  d.connect.header.command =
      static_cast<enet_uint8>(int{ENET_PROTOCOL_COMMAND_CONNECT} | int{ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE});
  d.connect.header.channelID = 0xFF;
  d.connect.header.reliableSequenceNumber = htons(1);
  d.connect.incomingSessionID = 0xFF;
  d.connect.outgoingSessionID = 0xFF;
  d.connect.mtu = htonl(1400);
  d.connect.windowSize = htonl(32768);
  d.connect.channelCount = htonl(2);
  d.connect.packetThrottleInterval = htonl(5000);
  d.connect.packetThrottleAcceleration = htonl(2);
  d.connect.packetThrottleDeceleration = htonl(2);
  d.connect.connectID = connectId;
  return d;
}

/// A non-blocking UDP socket bound to `address` (host order) on a free port.
inline int BoundSocket(std::uint32_t address) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  int size = 4 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  return fd;
}

/// A UDP relay between clients (on loopback) and the server: it sends on from `bindAddress`
/// (host order, standing for the clients' machine) and loses the last fragment of every
/// fragmented message the clients send.
class FragmentThief {
 public:
  FragmentThief(std::uint32_t bindAddress, std::uint32_t serverAddress, std::uint16_t serverPort)
      : outer_(BoundSocket(0x7F000001u)), inner_(BoundSocket(bindAddress)) {
    server_.sin_family = AF_INET;
    server_.sin_addr.s_addr = htonl(serverAddress);
    server_.sin_port = htons(serverPort);
  }
  ~FragmentThief() {
    if (outer_ >= 0) close(outer_);
    if (inner_ >= 0) close(inner_);
  }
  FragmentThief(const FragmentThief&) = delete;
  FragmentThief& operator=(const FragmentThief&) = delete;
  /// Where the clients connect.
  std::uint16_t port() const {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(outer_, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
  }
  void Pump() {
    std::uint8_t buf[4096];
    sockaddr_in from{};
    socklen_t n = sizeof from;
    ssize_t r;
    while ((r = recvfrom(outer_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &n)) > 0) {
      client_ = from;
      if (HoldsLastFragment(buf, static_cast<std::size_t>(r))) {
        ++stolen_;
        continue;
      }
      sendto(inner_, buf, static_cast<std::size_t>(r), 0, reinterpret_cast<const sockaddr*>(&server_), sizeof server_);
    }
    while ((r = recv(inner_, buf, sizeof buf, 0)) > 0) {
      sendto(outer_, buf, static_cast<std::size_t>(r), 0, reinterpret_cast<sockaddr*>(&client_), sizeof client_);
    }
  }
  std::size_t stolen() const { return stolen_; }

 private:
  static bool HoldsLastFragment(const std::uint8_t* data, std::size_t length) {
    if (length < 2) return false;
    enet_uint16 field;
    std::memcpy(&field, data, 2);
    std::size_t at = (ntohs(field) & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    while (at + sizeof(ENetProtocolCommandHeader) <= length) {
      const enet_uint8 command = data[at] & ENET_PROTOCOL_COMMAND_MASK;
      const std::size_t size = enet_protocol_command_size(command);
      if (size == 0 || at + size > length) return false;
      ENetProtocol p;
      std::memcpy(&p, data + at, size);
      std::size_t payload = 0;
      switch (command) {
        case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
          if (ntohl(p.sendFragment.fragmentNumber) + 1 == ntohl(p.sendFragment.fragmentCount)) return true;
          payload = ntohs(p.sendFragment.dataLength);
          break;
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: payload = ntohs(p.sendReliable.dataLength); break;
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE: payload = ntohs(p.sendUnreliable.dataLength); break;
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED: payload = ntohs(p.sendUnsequenced.dataLength); break;
        default: break;
      }
      at += size + payload;
    }
    return false;
  }

  int outer_ = -1, inner_ = -1;
  sockaddr_in server_{}, client_{};
  std::size_t stolen_ = 0;
};

}  // namespace scramble::net::attacks
