#pragma once
/// Encoding of `scramble::Value` and of value lists (RPC arguments, stream entries).
///
/// A value is its kind byte (the `ValueKind` number) followed by its payload. Decoding checks
/// every limit below; a table's keys must be strictly ascending (the order `Table` keeps), so a
/// decoded table is exactly the table that was encoded.

#include "net/wire/Wire.h"
#include "platform/value.h"

#include <cstddef>
#include <span>

namespace scramble::net {

inline constexpr std::uint32_t kMaxStringBytes = 4096;
inline constexpr std::uint32_t kMaxKeyBytes = 256;
inline constexpr std::uint32_t kMaxByteArray = 16384;
inline constexpr std::uint32_t kMaxIntArray = 4096;
inline constexpr std::uint32_t kMaxTableEntries = 256;
inline constexpr std::uint32_t kMaxListValues = 64;
/// A top-level value has depth 1; a table inside it depth 2, and so on.
inline constexpr int kMaxValueDepth = 8;

void WriteValue(WireWriter& w, const Value& v);
Value ReadValue(WireReader& r, int depth = 1);

void WriteTable(WireWriter& w, const Table& t);
Table ReadTable(WireReader& r, int depth = 1);

void WriteValueList(WireWriter& w, const ValueList& values);
ValueList ReadValueList(WireReader& r);
/// As ReadValueList, into `out`, which is cleared first and keeps its storage.
void ReadValueList(WireReader& r, ValueList& out);

/// A value list kept in its encoded form, so the server can relay it without rebuilding it.
/// A `PackedValues` that came out of a decoder has been checked in full: `Unpack` cannot fail.
struct PackedValues {
  Bytes bytes;
  friend bool operator==(const PackedValues&, const PackedValues&) = default;
};

PackedValues Pack(const ValueList& values);
/// As Pack, in the stream's compact form: a vector as whole millimetres (within half a
/// millimetre of what was written; a component too large for that stays a float) and runs of
/// bools as one byte. Readers take both forms anywhere.
/// `angles` lists where the values that are angles in degrees are (ascending, as
/// `NetStream::angles()`): each travels as a 65536th of a turn and reads as a float in [0, 360).
PackedValues PackCompact(const ValueList& values, std::span<const std::size_t> angles = {});
/// Compact kind bytes, outside `ValueKind`'s range.
inline constexpr std::uint8_t kVectorMillimetresKind = 0x20;
inline constexpr std::uint8_t kAngleKind = 0x21;  ///< u16 little-endian, 65536ths of a turn
inline constexpr std::uint8_t kBoolRunKind = 0x80;  ///< 0x80 | (count - 1) << 4 | bits, 1-4 bools
ValueList Unpack(const PackedValues& packed);
/// As Unpack, into `out`, which keeps its storage: unpacking one list after another into the
/// same `out` allocates nothing while the lists are no longer than one before and hold no
/// long strings, arrays or tables (a stream entry's numbers, vectors, rotations and bools).
void Unpack(const PackedValues& packed, ValueList& out);

/// Checks that `bytes` is exactly one valid value list, without building it (nothing is
/// allocated unless it fails).
bool ValidateValueList(ByteSpan bytes, WireReader& errors);

}  // namespace scramble::net
