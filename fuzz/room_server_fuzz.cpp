// Drives a room server with arbitrary traffic from four connections: each record of the input
// picks a connection, an action (a message, a clock step, a disconnect, a reconnect) and its
// bytes. Checks that the server never crashes, only ever sends messages that decode, and keeps
// its rooms consistent: join numbers ascending, a master who is in the room, views owned by
// players who are.

#include "net/wire/MessageCodec.h"
#include "net/server/RoomServer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

using namespace scramble;
using namespace scramble::net;

void Check(bool condition) {
  if (!condition) std::abort();
}

class CheckingLink : public ServerLink {
 public:
  void Send(ConnectionId to, Channel, ByteSpan bytes) override {
    // A player held for a resume stays in its room with the connection it lost, and what the
    // room hears meanwhile is sent there too: the transports drop a send to a closed
    // connection (their identifiers are never reused). One that never was is a fault.
    Check(open.count(to) > 0 || closed.count(to) > 0);
    Check(DecodeServerMessage(bytes).ok());
  }
  void Disconnect(ConnectionId who, Reason) override {
    Check(open.erase(who) == 1);
    closed.insert(who);
  }
  void Close(ConnectionId who) {
    open.erase(who);
    closed.insert(who);
  }
  std::set<ConnectionId> open, closed;
};

void CheckRoom(const ServerRoom& room) {
  Check(!room.empty());
  std::int32_t previous = 0;
  bool masterPresent = false;
  std::set<std::int32_t> actors;
  for (const RoomPlayer& p : room.players()) {
    Check(p.actor > previous);
    previous = p.actor;
    actors.insert(p.actor);
    masterPresent |= p.actor == room.master;
  }
  Check(masterPresent);
  for (const auto& [view, owner] : room.views) {
    Check(IsNetworkedView(view));
    Check(ViewBlockOwner(view) == owner);
    Check(actors.count(owner) == 1);
  }
  for (const CachedEvent& e : room.cache()) Check(actors.count(e.actor) == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckingLink link;
  ServerSettings settings;
  settings.log = [](std::string_view) {};
  RoomServer server(settings, link);
  double now = 0;
  ConnectionId ids[4] = {1, 2, 3, 4};
  ConnectionId next = 5;
  for (ConnectionId id : ids) {
    link.open.insert(id);
    server.OnConnected(id, now);
    // Most inputs would die at the handshake; say Hello for every connection first.
    server.OnReceived(id, Channel::Reliable, Encode(Hello{kProtocolVersion, "1", "u", "n"}), now);
  }

  std::size_t i = 0;
  while (i + 2 <= size) {
    std::uint8_t head = data[i++];
    std::size_t length = data[i++];
    if (i + length > size) length = size - i;
    ByteSpan body(data + i, length);
    i += length;
    ConnectionId& id = ids[head & 3];
    switch ((head >> 2) & 7) {
      case 0:  // a clock step of up to 2.55 s
        now += length ? body[0] / 100.0 : 0.01;
        server.Tick(now);
        break;
      case 1:  // the connection goes away, and a new one takes its place
        if (link.open.count(id)) {
          link.Close(id);
          server.OnDisconnected(id, now);
        }
        id = next++;
        link.open.insert(id);
        server.OnConnected(id, now);
        server.OnReceived(id, Channel::Reliable, Encode(Hello{kProtocolVersion, "1", "u", "n"}), now);
        break;
      default:  // a message
        if (link.open.count(id)) server.OnReceived(id, (head & 0x80) ? Channel::Unreliable : Channel::Reliable, body, now);
        break;
    }
    for (ConnectionId c : ids) {
      if (const ServerRoom* room = server.RoomOf(c)) CheckRoom(*room);
    }
  }
  return 0;
}
