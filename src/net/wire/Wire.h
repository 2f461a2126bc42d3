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
#include <cstring>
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

  // The reads most messages are made of are inline; what fails, and a varint near the end of
  // the input, take the out-of-line path, which reads the same bytes in the same way.
  std::uint8_t U8() {
    if (ok() && pos_ < in_.size()) [[likely]] return in_[pos_++];
    return U8Slow();
  }
  /// The next byte without reading it (0 at the end; the read that follows then fails).
  std::uint8_t PeekU8() const { return pos_ < in_.size() ? in_[pos_] : 0; }
  bool Bool();
  std::uint32_t VarU32() {
    if (ok() && remaining() >= 5) [[likely]] {
      const std::uint8_t* p = in_.data() + pos_;
      std::uint32_t v = 0;
      for (int i = 0; i < 4; ++i) {
        v |= static_cast<std::uint32_t>(p[i] & 0x7F) << (7 * i);
        if (!(p[i] & 0x80)) {
          pos_ += static_cast<std::size_t>(i) + 1;
          return v;
        }
      }
      if (p[4] <= 0x0F) {
        pos_ += 5;
        return v | static_cast<std::uint32_t>(p[4]) << 28;
      }
    }
    return VarU32Slow();  // from the same position: it fails the same way
  }
  std::int32_t VarI32() {
    std::uint32_t u = VarU32();
    return static_cast<std::int32_t>((u >> 1) ^ (~(u & 1) + 1));
  }
  float F32() {
    if (!Need(4, "float")) return 0;
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(in_[pos_++]) << (8 * i);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
  }
  double F64() {
    if (!Need(8, "double")) return 0;
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(in_[pos_++]) << (8 * i);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
  }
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
  bool Need(std::size_t n, const char* what) {
    if (ok() && remaining() >= n) [[likely]] return true;
    return NeedSlow(n, what);
  }
  bool NeedSlow(std::size_t n, const char* what);
  std::uint8_t U8Slow();
  std::uint32_t VarU32Slow();
  ByteSpan in_;
  std::size_t pos_ = 0;
  WireError error_ = WireError::None;
  std::string errorText_;
};

}  // namespace scramble::net
