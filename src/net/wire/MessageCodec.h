#pragma once
/// Encoding and bounded decoding of whole messages.
///
/// A message is its one-byte `Op` code followed by its fields in the order that the struct's
/// `Fields` function lists them (PROTOCOL.md gives the layout of every field kind). Decoding never
/// trusts the input: the size, every count, string length, enum and value kind is checked, the
/// message must end exactly where its last field ends, and a value list is validated in full
/// before it is kept in its packed form. The first failure stops the decoder and is reported
/// with a reason and a text that names the field position.

#include "net/wire/Messages.h"
#include "net/wire/Wire.h"

#include <array>
#include <optional>
#include <string>

namespace scramble::net {

/// The result of decoding one message: the message, or why it was refused.
template <class Variant>
struct Decoded {
  std::optional<Variant> message;
  WireError error = WireError::None;
  std::string text;    ///< what was wrong, for the log and the refusal
  std::uint8_t op = 0; ///< the message code that was read (0 when none could be)
  bool ok() const { return message.has_value(); }
};

/// Appends one message to `w`.
template <class M>
void EncodeInto(WireWriter& w, const M& message);

/// One message as bytes.
template <class M>
Bytes Encode(const M& message) {
  WireWriter w;
  // Most messages fit: one allocation rather than one per doubling.
  w.bytes().reserve(64);
  EncodeInto(w, message);
  return w.Take();
}
Bytes Encode(const ClientMessage& message);
Bytes Encode(const ServerMessage& message);

/// Decodes what a client sent (server side). Bounded by kMaxClientMessageBytes.
Decoded<ClientMessage> DecodeClientMessage(ByteSpan bytes);
/// Decodes what a server sent (client side). Bounded by kMaxServerMessageBytes.
Decoded<ServerMessage> DecodeServerMessage(ByteSpan bytes);

/// Decodes one message after another into storage that it keeps. A message handed back with
/// `Recycle` lends its strings, lists and packed values to the next message of its kind, so
/// that a steady flow (every peer's stream batch, ten times a second) is decoded without
/// allocating. It accepts and refuses exactly what the functions above do, with the same
/// errors; a decoded message equals the one that a fresh decode would give.
template <class Variant>
class MessageDecoder {
 public:
  Decoded<Variant> Decode(ByteSpan bytes);
  /// Keeps `message`'s storage for the next message of its kind (one spare per kind).
  void Recycle(Variant&& message) { spare_[message.index()] = std::move(message); }

 private:
  std::array<std::optional<Variant>, std::variant_size_v<Variant>> spare_;
};
template <>
Decoded<ClientMessage> MessageDecoder<ClientMessage>::Decode(ByteSpan bytes);
template <>
Decoded<ServerMessage> MessageDecoder<ServerMessage>::Decode(ByteSpan bytes);
using ClientMessageDecoder = MessageDecoder<ClientMessage>;  ///< bounded as DecodeClientMessage
using ServerMessageDecoder = MessageDecoder<ServerMessage>;  ///< bounded as DecodeServerMessage

/// The name of a message code for logs ("RpcRequest", "unknown").
std::string_view OpName(std::uint8_t op);

// ---- the archives that `Fields` functions drive --------------------------------------------

/// Writes fields. Limits are not checked here: senders validate what they build (a client by
/// decoding its own message before sending it, the server by building only what it decoded).
class EncodeArchive {
 public:
  explicit EncodeArchive(WireWriter& w) : w_(w) {}
  void U8(const std::uint8_t& v, std::uint8_t) { w_.U8(v); }
  void U32(const std::uint32_t& v) { w_.VarU32(v); }
  void I32(const std::int32_t& v) { w_.VarI32(v); }
  void F64(const double& v) { w_.F64(v); }
  void Bool(const bool& v) { w_.Bool(v); }
  void Str(const std::string& v, std::uint32_t) { w_.Str(v); }
  void Vec(const Vector3& v);
  void Quat(const Quaternion& v);
  void Tbl(const Table& t);
  void Keys(const std::vector<std::string>& keys);
  void Kind(const RpcKind& k) { w_.U8(static_cast<std::uint8_t>(k)); }
  void Why(const Reason& r) { w_.VarU32(static_cast<std::uint32_t>(r)); }
  void Packed(const PackedValues& p, std::uint32_t) { w_.Blob(p.bytes); }
  /// A stream entry's sender: implied by a networked object's view (its creator's block), so
  /// written only for scene views.
  void Sender(const std::int32_t& sender, ViewId view) {
    if (!IsNetworkedView(view)) w_.VarI32(sender);
  }
  template <class T>
  void Items(const std::vector<T>& items, std::uint32_t) {
    w_.VarU32(static_cast<std::uint32_t>(items.size()));
    for (const T& item : items) T::Fields(*this, item);
  }

 private:
  WireWriter& w_;
};

/// Reads fields with every check; after the first failure all reads yield zero values.
class DecodeArchive {
 public:
  explicit DecodeArchive(WireReader& r) : r_(r) {}
  void U8(std::uint8_t& v, std::uint8_t max);
  void U32(std::uint32_t& v) { v = r_.VarU32(); }
  void I32(std::int32_t& v) { v = r_.VarI32(); }
  void F64(double& v);
  void Bool(bool& v) { v = r_.Bool(); }
  void Str(std::string& v, std::uint32_t maxBytes) { r_.Str(v, maxBytes); }
  void Vec(Vector3& v);
  void Quat(Quaternion& v);
  void Tbl(Table& t) { t = ReadTable(r_); }
  void Keys(std::vector<std::string>& keys);
  void Kind(RpcKind& k);
  void Why(Reason& r);
  void Packed(PackedValues& p, std::uint32_t maxBytes);
  void Sender(std::int32_t& sender, ViewId view) {
    sender = IsNetworkedView(view) ? ViewBlockOwner(view) : r_.VarI32();
  }
  /// Items already in `items` (a reused message) are read over, keeping their storage; every
  /// field of an item is written, so the result is what reading into new items gives.
  template <class T>
  void Items(std::vector<T>& items, std::uint32_t max) {
    // Every item takes at least one byte, so a count cannot promise more than is there.
    std::uint32_t n = r_.Count(max);
    if (items.size() > n) items.resize(n);
    items.reserve(n);
    for (std::uint32_t i = 0; i < n && r_.ok(); ++i) {
      if (i == items.size()) items.emplace_back();
      T::Fields(*this, items[i]);
    }
  }

 private:
  WireReader& r_;
};

template <class M>
void EncodeInto(WireWriter& w, const M& message) {
  w.U8(static_cast<std::uint8_t>(M::kOp));
  EncodeArchive a(w);
  M::Fields(a, message);
}

}  // namespace scramble::net
