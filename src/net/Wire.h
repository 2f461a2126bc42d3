#pragma once
/// Byte-level encoding shared by every message: little-endian fixed-size numbers, LEB128
/// varints (zigzag for signed), length-prefixed strings and blobs.
///
/// `WireWriter` appends to a byte vector it owns. `WireReader` reads a span it does not own and
/// never reads past its end: the first failure is latched with a `WireError` and a text, and every
/// later read returns zero values, so decoders check `ok()` once at the end (or early, to stop).
/// Lengths are checked against both their limit and the bytes actually left before anything is
/// allocated, so a reader never allocates more than a small multiple of its input.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scramble::net {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

enum class WireError : std::uint8_t {
  None = 0,
  Truncated,        ///< the buffer ended inside a field
  Oversized,        ///< the whole message is larger than allowed
  BadVarint,        ///< a varint is longer than its type or overflows it
  TooLong,          ///< a string, array, table or list exceeds its limit
  TooDeep,          ///< tables nested deeper than allowed
  BadKind,          ///< unknown value kind, or a kind not allowed here
  BadBool,          ///< a bool byte other than 0 or 1
  KeysNotAscending, ///< table keys duplicated or out of order
  UnknownMessage,   ///< unknown message code
  TrailingBytes,    ///< bytes left after the message
  BadField,         ///< an enum or number outside its range
};

std::string_view WireErrorName(WireError error);

class WireWriter {
 public:
  void U8(std::uint8_t v) { out_.push_back(v); }
  void Bool(bool v) { out_.push_back(v ? 1 : 0); }
  void VarU32(std::uint32_t v);
  void VarI32(std::int32_t v);
  void F32(float v);
  void F64(double v);
  /// Length-prefixed bytes.
  void Str(std::string_view s);
  void Blob(ByteSpan b);
  /// Raw bytes without a prefix.
  void Raw(ByteSpan b) { out_.insert(out_.end(), b.begin(), b.end()); }

  const Bytes& bytes() const { return out_; }
  Bytes& bytes() { return out_; }
  Bytes Take() { return std::move(out_); }
  void Clear() { out_.clear(); }
  std::size_t size() const { return out_.size(); }

 private:
  Bytes out_;
};

class WireReader {
 public:
  explicit WireReader(ByteSpan in) : in_(in) {}

  std::uint8_t U8();
  /// The next byte without reading it (0 at the end; the read that follows then fails).
  std::uint8_t PeekU8() const { return pos_ < in_.size() ? in_[pos_] : 0; }
  bool Bool();
  std::uint32_t VarU32();
  std::int32_t VarI32();
  float F32();
  double F64();
  /// A length-prefixed string of at most `maxBytes` bytes.
  std::string Str(std::uint32_t maxBytes);
  /// As Str, into `out` (its storage is used again; empty after a failure).
  void Str(std::string& out, std::uint32_t maxBytes);
  /// As Str, as a view into the input (valid as long as the input is).
  std::string_view StrView(std::uint32_t maxBytes);
  /// A length-prefixed blob of at most `maxBytes`; the span points into the input.
  ByteSpan Blob(std::uint32_t maxBytes);
  /// A count of at most `max` items, each taking at least `minItemBytes` of what is left.
  std::uint32_t Count(std::uint32_t max, std::uint32_t minItemBytes = 1);

  /// Latches the first error; later calls keep the first.
  void Fail(WireError error, std::string text);
  bool ok() const { return error_ == WireError::None; }
  WireError error() const { return error_; }
  const std::string& errorText() const { return errorText_; }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return in_.size() - pos_; }
  bool AtEnd() const { return pos_ == in_.size(); }
  /// Fails with TrailingBytes unless everything was read.
  void ExpectEnd();

 private:
  bool Need(std::size_t n, const char* what);
  ByteSpan in_;
  std::size_t pos_ = 0;
  WireError error_ = WireError::None;
  std::string errorText_;
};

}  // namespace scramble::net
