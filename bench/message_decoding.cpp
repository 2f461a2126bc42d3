// Decoding the room service's steady traffic: time and heap allocations per message.
//
// The messages are what a 30-player match sends ten times a second: the stream batch each
// client gets (the other 29 avatars' entries, as the game writes them) and the stream update
// each client sends. "Fresh" decodes each message into new storage and unpacks each entry into a
// new list, as a one-off decode does; "Reused" decodes with a `MessageDecoder` that gets each message back once it has been read,
// and unpacks every entry's values into one list, as the room client does. Counters:
//   allocs_per_message  heap allocations (operator new calls in this binary) per message read,
//                       values unpacked included
//   bytes               the encoded message

#include "net/wire/MessageCodec.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// These replace the global operators, so what they free is what the operator new above took
// from malloc; GCC reads a free() inside a delete as a mismatch all the same.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace scramble::net {
namespace {

ValueList AvatarValues(int i) {
  const float f = static_cast<float>(i);
  return {Value(Vector3{-25.125f + f, 1.5f, 310.875f - f}), Value(f * 11.5f), Value(Vector3{5.5f, 6.0f, -3.25f}),
          Value(true), Value(i % 3 == 0), Value(false)};
}

/// The yaw travels as an angle.
constexpr std::size_t kAngles[] = {1};

Bytes StreamBatchOfThirtyPlayers() {
  StreamBatch batch{1234.5, {}};
  for (std::int32_t actor = 2; actor <= 30; ++actor) {
    batch.entries.push_back(StreamRelayEntry{actor * kViewsPerActor + 1, actor, PackCompact(AvatarValues(actor), kAngles)});
  }
  return Encode(batch);
}

Bytes StreamUpdateOfOneAvatar() {
  return Encode(StreamUpdate{{StreamEntry{3 * kViewsPerActor + 1, PackCompact(AvatarValues(3), kAngles)}}});
}

/// Reads every entry's values into one list, as the avatars read them.
template <class Message>
std::size_t ReadEntries(const Message& m, ValueList& values) {
  std::size_t n = 0;
  for (const auto& e : m.entries) {
    Unpack(e.values, values);
    n += values.size();
  }
  return n;
}

void Report(benchmark::State& state, long long allocations, const Bytes& bytes) {
  state.counters["allocs_per_message"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_StreamBatchFresh(benchmark::State& state) {
  const Bytes bytes = StreamBatchOfThirtyPlayers();
  const long long before = gAllocations.load();
  for (auto _ : state) {
    auto d = DecodeServerMessage(bytes);
    if (!d.ok()) state.SkipWithError(d.text.c_str());
    std::size_t n = 0;
    for (const auto& e : std::get<StreamBatch>(*d.message).entries) n += Unpack(e.values).size();
    benchmark::DoNotOptimize(n);
  }
  Report(state, gAllocations.load() - before, bytes);
}
BENCHMARK(BM_StreamBatchFresh);

void BM_StreamBatchReused(benchmark::State& state) {
  const Bytes bytes = StreamBatchOfThirtyPlayers();
  ServerMessageDecoder decoder;
  ValueList values;
  // The first message fills the decoder's and the list's storage; the steady state follows.
  for (int warm = 0; warm < 2; ++warm) {
    auto d = decoder.Decode(bytes);
    ReadEntries(std::get<StreamBatch>(*d.message), values);
    decoder.Recycle(std::move(*d.message));
  }
  const long long before = gAllocations.load();
  for (auto _ : state) {
    auto d = decoder.Decode(bytes);
    if (!d.ok()) state.SkipWithError(d.text.c_str());
    benchmark::DoNotOptimize(ReadEntries(std::get<StreamBatch>(*d.message), values));
    decoder.Recycle(std::move(*d.message));
  }
  Report(state, gAllocations.load() - before, bytes);
}
BENCHMARK(BM_StreamBatchReused);

void BM_StreamUpdateFresh(benchmark::State& state) {
  const Bytes bytes = StreamUpdateOfOneAvatar();
  const long long before = gAllocations.load();
  for (auto _ : state) {
    auto d = DecodeClientMessage(bytes);
    if (!d.ok()) state.SkipWithError(d.text.c_str());
    benchmark::DoNotOptimize(d);
  }
  Report(state, gAllocations.load() - before, bytes);
}
BENCHMARK(BM_StreamUpdateFresh);

void BM_StreamUpdateReused(benchmark::State& state) {
  const Bytes bytes = StreamUpdateOfOneAvatar();
  ClientMessageDecoder decoder;
  for (int warm = 0; warm < 2; ++warm) {
    auto d = decoder.Decode(bytes);
    decoder.Recycle(std::move(*d.message));
  }
  const long long before = gAllocations.load();
  for (auto _ : state) {
    auto d = decoder.Decode(bytes);
    if (!d.ok()) state.SkipWithError(d.text.c_str());
    benchmark::DoNotOptimize(d);
    decoder.Recycle(std::move(*d.message));
  }
  Report(state, gAllocations.load() - before, bytes);
}
BENCHMARK(BM_StreamUpdateReused);

/// What a packed list costs to check before it is kept (every entry of every message).
void BM_ValidateAvatarValues(benchmark::State& state) {
  const PackedValues packed = PackCompact(AvatarValues(7), kAngles);
  const long long before = gAllocations.load();
  for (auto _ : state) {
    WireReader errors(ByteSpan{});
    benchmark::DoNotOptimize(ValidateValueList(packed.bytes, errors));
  }
  Report(state, gAllocations.load() - before, packed.bytes);
}
BENCHMARK(BM_ValidateAvatarValues);

}  // namespace
}  // namespace scramble::net

BENCHMARK_MAIN();
