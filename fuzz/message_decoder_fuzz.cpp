// Feeds arbitrary bytes to the room service's message decoders, as a server reads what any
// client sends and a client what a server sends, and checks what must hold for any input:
// no crash, no read out of bounds, anything that decodes survives a round trip, and a decoder
// that reuses the messages of earlier inputs says exactly what a fresh decode says.

#include "net/wire/MessageCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

template <class Decoded, class Decode>
void RoundTrip(const Decoded& d, scramble::net::ByteSpan input, Decode decode) {
  using namespace scramble::net;
  if (!d.ok()) {
    // A refusal always says why.
    Check(d.error != WireError::None);
    Check(!d.text.empty());
    return;
  }
  // Whatever decodes encodes to a message that decodes to the same thing: one encoding settles
  // the few lenient spots (a longer varint than needed, a reason code this build does not know),
  // and never grows the message.
  Bytes once = Encode(*d.message);
  Check(once.size() <= input.size());
  auto again = decode(ByteSpan(once));
  Check(again.ok());
  Check(Encode(*again.message) == once);
}

/// Decodes `input` with a decoder that keeps what earlier inputs left in it and compares the
/// result with the fresh decode `d`.
template <class Decoder, class Decoded>
void SameAsFresh(Decoder& decoder, const Decoded& d, scramble::net::ByteSpan input) {
  using namespace scramble::net;
  auto reused = decoder.Decode(input);
  Check(reused.ok() == d.ok());
  Check(reused.error == d.error);
  Check(reused.text == d.text);
  Check(reused.op == d.op);
  if (!reused.ok()) return;
  Check(Encode(*reused.message) == Encode(*d.message));
  decoder.Recycle(std::move(*reused.message));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace scramble::net;
  ByteSpan input(data, size);
  static ClientMessageDecoder clientDecoder;
  static ServerMessageDecoder serverDecoder;
  auto client = DecodeClientMessage(input);
  RoundTrip(client, input, DecodeClientMessage);
  SameAsFresh(clientDecoder, client, input);
  auto server = DecodeServerMessage(input);
  RoundTrip(server, input, DecodeServerMessage);
  SameAsFresh(serverDecoder, server, input);
  return 0;
}
