/*
 * Packs the state of this player's views into messages, at most once per tick of the session
 * clock. `Write` works out the current tick, returns if it was the last one written, then runs the
 * observers of each owned view over one shared stream, packs the values and gathers the entries
 * until a message is full.
 */
#include "net/client/StreamWriter.h"

#include <cmath>

namespace scramble::net {

namespace {
constexpr std::size_t kStreamMessageBytes = 12 * 1024;
}  // namespace

void StreamWriter::SetRate(int perSecond) {
  if (!log_.Require(perSecond >= 0 && perSecond <= 100, "SetSerializationRate", "from 0 to 100 per second")) return;
  rate_ = perSecond;
}

void StreamWriter::Write() {
  if (!session_.InRoom() || rate_ <= 0) return;
  // At 10 per second and phase 0.25, time 12.34 gives floor(123.4 - 0.25) = 123. Ticks missed
  // between calls are not made up.
  auto tick = static_cast<long long>(std::floor(session_.Time() * rate_ - room_.streamPhase()));
  if (tick == lastTick_) return;
  lastTick_ = tick;

  std::vector<Ref<NetView>> mine;
  views_.ForEachView([&](int, const Ref<NetView>& ref) {
    if (NetView* v = ref.get(); v && v->isActiveAndEnabled() && v->isMine()) mine.push_back(ref);
  });
  StreamUpdate update;
  std::size_t bytes = 0;
  std::vector<Ref<Component>> keep;
  StreamInfo info{room_.LocalPlayer(), session_.Time()};
  for (auto& ref : mine) {
    NetView* v = ref.get();
    // An earlier view's callback may have destroyed this one, so references are gathered before
    // callbacks run.
    if (!v) continue;
    auto observers = views_.Observers(*v, keep);
    if (observers.empty()) continue;
    NetStream stream(true);
    for (std::size_t i = 0; i < observers.size(); ++i) {
      if (keep[i]) observers[i]->OnSerializeView(stream, info);
    }
    if (stream.values().empty()) continue;
    PackedValues packed = PackCompact(stream.values(), stream.angles());
    WireReader check(ByteSpan{});
    if (packed.bytes.size() > kMaxStreamEntryBytes || !ValidateValueList(packed.bytes, check)) {
      log_.Error("state stream of view " + std::to_string(v->viewID()) + " not sent: " +
                 (check.ok() ? std::to_string(packed.bytes.size()) + " bytes, limit " + std::to_string(kMaxStreamEntryBytes)
                             : check.errorText()));
      continue;
    }
    // Sends what is held before adding an entry that would overflow it: 12000 bytes plus 400
    // exceed 12288.
    if (!update.entries.empty() &&
        (bytes + packed.bytes.size() > kStreamMessageBytes || update.entries.size() >= kMaxStreamEntries)) {
      session_.Send(update, Channel::Unreliable);
      update.entries.clear();
      bytes = 0;
    }
    bytes += packed.bytes.size() + 8;
    update.entries.push_back(StreamEntry{v->viewID(), std::move(packed)});
  }
  if (!update.entries.empty()) session_.Send(update, Channel::Unreliable);
}

}  // namespace scramble::net
