/*
 * Encodes numbers, strings and blobs into bytes and decodes them with bounds checks. The reader's
 * out-of-line half is here: the inline reads fall back to the Slow methods when input runs short,
 * a varint is malformed or an error is already latched. Strings go through StrView and then Blob,
 * so their length checks sit in one place. Fail empties the remainder, which stops later reads.
 */
#include "net/wire/Wire.h"

#include <cstring>

namespace scramble::net {

std::string_view WireErrorName(WireError error) {
  switch (error) {
    case WireError::None: return "none";
    case WireError::Truncated: return "truncated";
    case WireError::Oversized: return "oversized";
    case WireError::BadVarint: return "bad varint";
    case WireError::TooLong: return "too long";
    case WireError::TooDeep: return "nested too deep";
    case WireError::BadKind: return "bad value kind";
    case WireError::BadBool: return "bad bool";
    case WireError::KeysNotAscending: return "table keys not ascending";
    case WireError::UnknownMessage: return "unknown message";
    case WireError::TrailingBytes: return "trailing bytes";
    case WireError::BadField: return "bad field";
  }
  return "unknown";
}

// Seven bits per byte, lowest first, with the top bit set on all but the last: 300 becomes 0xAC
// 0x02.
void WireWriter::VarU32(std::uint32_t v) {
  while (v >= 0x80) {
    out_.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out_.push_back(static_cast<std::uint8_t>(v));
}

void WireWriter::VarI32(std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  // The shift by 31 gives all ones for a negative number and zero otherwise, so small magnitudes
  // stay short: -1 becomes 1, 1 becomes 2, -3 becomes 5.
  VarU32((u << 1) ^ static_cast<std::uint32_t>(v >> 31));
}

void WireWriter::F32(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  // Shifting the bits out makes the byte order independent of the host's.
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void WireWriter::F64(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) out_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void WireWriter::Str(std::string_view s) {
  VarU32(static_cast<std::uint32_t>(s.size()));
  out_.insert(out_.end(), s.begin(), s.end());
}

void WireWriter::Blob(ByteSpan b) {
  VarU32(static_cast<std::uint32_t>(b.size()));
  Raw(b);
}

void WireReader::Fail(WireError error, std::string text) {
  if (error_ != WireError::None) return;
  error_ = error;
  // Built before `pos_` moves to the end, so the text gives the position of the failure.
  errorText_ = std::string(WireErrorName(error)) + " at byte " + std::to_string(pos_) + ": " +
               std::move(text);
  // Nothing after a failure is read: later reads see an empty remainder.
  pos_ = in_.size();
}

bool WireReader::NeedSlow(std::size_t n, const char* what) {
  if (!ok()) return false;
  if (remaining() < n) {
    Fail(WireError::Truncated, std::string(what) + " needs " + std::to_string(n) + " bytes, " +
                                   std::to_string(remaining()) + " left");
    return false;
  }
  return true;
}

std::uint8_t WireReader::U8Slow() {
  if (!Need(1, "byte")) return 0;
  return in_[pos_++];
}

bool WireReader::Bool() {
  std::uint8_t b = U8();
  if (b > 1) Fail(WireError::BadBool, "bool byte " + std::to_string(b));
  return b == 1;
}

std::uint32_t WireReader::VarU32Slow() {
  std::uint32_t v = 0;
  for (int i = 0; i < 5; ++i) {
    if (!Need(1, "varint")) return 0;
    std::uint8_t b = in_[pos_++];
    // The fifth byte supplies bits 28 to 31, so it may hold at most 0x0F. A set continuation bit
    // also exceeds that and is refused here.
    if (i == 4 && b > 0x0F) {
      Fail(WireError::BadVarint, "varint overflows 32 bits");
      return 0;
    }
    v |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) return v;
  }
  Fail(WireError::BadVarint, "varint longer than 5 bytes");
  return 0;
}

std::string WireReader::Str(std::uint32_t maxBytes) { return std::string(StrView(maxBytes)); }

void WireReader::Str(std::string& out, std::uint32_t maxBytes) { out.assign(StrView(maxBytes)); }

std::string_view WireReader::StrView(std::uint32_t maxBytes) {
  ByteSpan b = Blob(maxBytes);
  return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
}

ByteSpan WireReader::Blob(std::uint32_t maxBytes) {
  std::uint32_t n = VarU32();
  if (!ok()) return {};
  // The limit is tested first, so an excessive length reports TooLong even when the bytes are
  // missing too.
  if (n > maxBytes) {
    Fail(WireError::TooLong, std::to_string(n) + " bytes, limit " + std::to_string(maxBytes));
    return {};
  }
  if (!Need(n, "string")) return {};
  ByteSpan out = in_.subspan(pos_, n);
  pos_ += n;
  return out;
}

std::uint32_t WireReader::Count(std::uint32_t max, std::uint32_t minItemBytes) {
  std::uint32_t n = VarU32();
  if (!ok()) return 0;
  if (n > max) {
    Fail(WireError::TooLong, std::to_string(n) + " items, limit " + std::to_string(max));
    return 0;
  }
  // Widened to 64 bits because 0x80000000 items of 2 bytes would wrap to 0 in 32 bits and pass.
  if (static_cast<std::uint64_t>(n) * minItemBytes > remaining()) {
    Fail(WireError::Truncated, std::to_string(n) + " items cannot fit in " +
                                   std::to_string(remaining()) + " bytes");
    return 0;
  }
  return n;
}

// Call after the last read; following an earlier failure it adds nothing.
void WireReader::ExpectEnd() {
  if (ok() && !AtEnd())
    Fail(WireError::TrailingBytes, std::to_string(remaining()) + " bytes left over");
}

}  // namespace scramble::net
