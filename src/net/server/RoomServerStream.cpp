/// The state-stream relay: entries gathered per room window and sent as one batch per recipient.
#include "net/server/RoomServer.h"

#include "net/server/RoomServerClient.h"

#include <algorithm>

namespace scramble::net {

namespace {

// A recipient's stream batch is split above these sizes (only pathological rooms get there).
constexpr std::size_t kStreamChunkBytes = 48 * 1024;

}  // namespace

void RoomServer::Handle(Client& c, StreamUpdate& m) {
  // An update still in flight when its sender left the room is not an error.
  RoomPlayer* p = PlayerFor(c);
  if (!p) return;
  ServerRoom& room = *c.room;
  stats_.streamEntriesIn += m.entries.size();
  ViewId refused = 0;
  bool accepted = false;
  for (StreamEntry& e : m.entries) {
    std::int32_t owner = room.OwnerOf(e.view);
    if (owner == 0 && IsNetworkedView(e.view)) continue;  // destroyed meanwhile, or a race
    if (owner != c.actor) {
      refused = e.view;
      continue;
    }
    WireWriter w;
    // The relayed entry is its values and a few bytes of header: one allocation, not one per
    // doubling of the buffer.
    w.bytes().reserve(e.values.bytes.size() + 16);
    EncodeArchive a(w);
    StreamRelayEntry relay{e.view, c.actor, std::move(e.values)};
    StreamRelayEntry::Fields(a, relay);
    room.stream.entries[e.view] = StreamWindow::Entry{c.actor, w.Take(), now_};
    accepted = true;
  }
  if (refused != 0) {
    Refuse(c, Op::StreamUpdate, Reason::NotOwner,
           "stream on view " + std::to_string(refused) + " owned by actor " +
               std::to_string(room.OwnerOf(refused)));
  }
  if (!accepted) return;
  if (!room.stream.open) {
    room.stream.open = true;
    room.stream.openedAt = now_;
    nextStreamDeadline_ = std::min(nextStreamDeadline_, now_ + settings_.streamHold);
  }
  room.stream.contributed.insert(c.actor);
  MaybeFlushStream(room);
}

void RoomServer::MaybeFlushStream(ServerRoom& room) {
  const StreamWindow& w = room.stream;
  if (!w.open) return;
  for (std::int32_t a : w.expected) {
    if (!w.contributed.count(a)) return;
  }
  FlushStream(room);
}

void RoomServer::FlushStream(ServerRoom& room) {
  StreamWindow& w = room.stream;
  // One datagram per recipient: every entry of the window except the recipient's own.
  std::vector<const Bytes*> picked;
  WireWriter out;  // one buffer for every recipient's datagram: it grows once, for the first
  for (const RoomPlayer& p : room.players()) {
    if (p.inactive) continue;
    picked.clear();
    for (const auto& [view, entry] : w.entries) {
      if (entry.sender != p.actor) picked.push_back(&entry.encoded);
    }
    std::size_t i = 0;
    while (i < picked.size()) {
      std::size_t end = i, bytes = 0;
      while (end < picked.size() && end - i < kMaxStreamEntries &&
             (end == i || bytes + picked[end]->size() <= kStreamChunkBytes)) {
        bytes += picked[end]->size();
        ++end;
      }
      out.Clear();
      out.U8(static_cast<std::uint8_t>(Op::StreamBatch));
      out.F64(now_);
      out.VarU32(static_cast<std::uint32_t>(end - i));
      for (std::size_t k = i; k < end; ++k) out.Raw(*picked[k]);
      SendBytes(p.connection, Channel::Unreliable, out.bytes());
      ++stats_.streamBatchesOut;
      i = end;
    }
  }
  for (const auto& [view, entry] : w.entries) {
    double wait = now_ - entry.arrived;
    stats_.streamWaitSeconds += wait;
    auto bucket = static_cast<std::size_t>(wait / ServerStats::kStreamWaitStep);
    ++stats_.streamWaits[std::min(bucket, stats_.streamWaits.size() - 1)];
  }
  w.expected = std::move(w.contributed);
  w.contributed.clear();
  w.entries.clear();
  w.open = false;
}

}  // namespace scramble::net
