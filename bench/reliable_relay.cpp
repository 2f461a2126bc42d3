// The room server's cost per relayed reliable message, with no network: one room of P players
// on a server core whose link only counts what it is given. Each iteration one player (in turn)
// sends an RPC that the server relays to everyone (`AllViaServer`, a 40-byte chat line), so an
// iteration is one message in and P copies out. Every player confirms what it got once a second
// of simulated time (10 messages a second are relayed in all), as a client's keep-alive does.
//
// What it shows: the price of what the server keeps of each reliable message for players who
// take their place back over a new connection (each message is copied once, and numbered and
// held for every recipient until confirmed). Built from an older tree without that bookkeeping,
// the same file measures the relay without it; the two side by side give its cost.
//
// Arguments: players in the room.

#include "net/server/RoomServer.h"
#include "net/wire/MessageCodec.h"
#include "net/wire/WireValue.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace scramble;
using namespace scramble::net;

/// Counts what the server sends, per connection, and drops it.
class CountingLink : public ServerLink {
 public:
  void Send(ConnectionId to, Channel channel, ByteSpan bytes) override {
    if (channel == Channel::Reliable) ++reliable[to];
    sentBytes += bytes.size();
  }
  void SendToMany(std::span<const ConnectionId> to, Channel channel, ByteSpan bytes) override {
    for (ConnectionId c : to) Send(c, channel, bytes);
  }
  void Disconnect(ConnectionId, Reason) override {}
  std::unordered_map<ConnectionId, std::uint32_t> reliable;
  std::size_t sentBytes = 0;
};

template <class M>
void Deliver(RoomServer& server, ConnectionId id, const M& m, double now) {
  const Bytes bytes = Encode(m);
  server.OnReceived(id, Channel::Reliable, bytes, now);
}

/// The keep-alive that confirms `received` reliable messages (older servers' carries nothing).
template <class K = KeepAlive>
K Confirming(std::uint32_t received) {
  K k{};
  if constexpr (requires { k.received; }) k.received = received;
  (void)received;
  return k;
}

void BM_RelayReliableToARoom(benchmark::State& state) {
  const auto players = static_cast<ConnectionId>(state.range(0));
  ServerSettings settings;
  settings.log = [](std::string_view) {};
  // The bench sends far faster than any client may: the limits would refuse it.
  settings.messagesPerSecond = settings.messageBurst = 1e12;
  settings.bytesPerSecond = settings.byteBurst = 1e15;
  CountingLink link;
  RoomServer server(settings, link);
  double now = 1;
  for (ConnectionId id = 1; id <= players; ++id) {
    server.OnConnected(id, now);
    Deliver(server, id, Hello{kProtocolVersion, "1", "user" + std::to_string(id), "nick" + std::to_string(id)}, now);
    if (id == 1) {
      Deliver(server, id, CreateRoom{"bench", true, true, players, {}}, now);
    } else {
      Deliver(server, id, JoinRoom{"bench"}, now);
    }
  }
  const Bytes chat = Encode(RpcRequest{2, "Chat", RpcKind::AllViaServer, Pack({Value(std::string(40, 'x'))})});
  std::uint64_t relayed = 0;
  std::uint64_t sentBefore = 0;
  for (auto& [id, n] : link.reliable) sentBefore += n;
  ConnectionId sender = 1;
  for (auto _ : state) {
    server.OnReceived(sender, Channel::Reliable, chat, now);
    sender = sender % players + 1;
    ++relayed;
    now += 0.1;
    if (relayed % 10 == 0) {
      for (ConnectionId id = 1; id <= players; ++id) {
        // A client counts what followed its Welcome.
        Deliver(server, id, Confirming(link.reliable[id] - 1), now);
      }
      server.Tick(now);
    }
  }
  std::uint64_t sent = 0;
  for (auto& [id, n] : link.reliable) sent += n;
  state.SetItemsProcessed(static_cast<std::int64_t>(relayed));
  // What went out per relayed message (the copies, and the few keep-alive answers): a check
  // that the relay ran, not a figure to compare.
  state.counters["sent_per_message"] = relayed ? static_cast<double>(sent - sentBefore) / static_cast<double>(relayed) : 0;
  state.counters["copies_out_per_s"] =
      benchmark::Counter(static_cast<double>(relayed) * static_cast<double>(players), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RelayReliableToARoom)->Arg(30)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
