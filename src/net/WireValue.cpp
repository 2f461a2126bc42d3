/*
 * Turns dynamically typed values into bytes and back: one kind byte, then that kind's payload,
 * with tables and lists written as a count followed by their items. WriteValue and WriteTable call
 * each other, and so do ReadValue and ReadTable, so nesting follows the call stack and the reading
 * side bounds it with a depth. Readers report failure only through the WireReader's latched error
 * and may return a partial value, so callers check ok() before using the result. Pack, Unpack and
 * ValidateValueList apply the list form to a whole buffer.
 */
#include "net/WireValue.h"

#include <cmath>

namespace scramble::net {

namespace {

// Non-finite numbers are refused: a NaN in a position or a clock would spread through every
// transform or timer of the receiving peer that it touches.
float ReadFinite(WireReader& r) {
  float v = r.F32();
  if (!std::isfinite(v)) r.Fail(WireError::BadField, "non-finite float");
  return v;
}

void WriteVector(WireWriter& w, const Vector3& v) {
  w.F32(v.x);
  w.F32(v.y);
  w.F32(v.z);
}

// Writes only the payload; null adds nothing after its kind byte. Each overload has to write
// exactly what the matching case in ReadValue reads, in the same order, or all later fields shift.
struct ValueWriter {
  WireWriter& w;
  void operator()(std::monostate) {}
  void operator()(bool v) { w.Bool(v); }
  void operator()(std::uint8_t v) { w.U8(v); }
  void operator()(std::int32_t v) { w.VarI32(v); }
  void operator()(float v) { w.F32(v); }
  void operator()(double v) { w.F64(v); }
  void operator()(const std::string& v) { w.Str(v); }
  void operator()(const ByteArray& v) { w.Blob(v); }
  void operator()(const IntArray& v) {
    w.VarU32(static_cast<std::uint32_t>(v.size()));
    for (auto i : v) w.VarI32(i);
  }
  void operator()(const Vector3& v) { WriteVector(w, v); }
  void operator()(const Quaternion& v) {
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
    w.F32(v.w);
  }
  void operator()(PlayerHandle v) { w.VarI32(v.actorNumber); }
  void operator()(const Table& v) { WriteTable(w, v); }
};

}  // namespace

void WriteValue(WireWriter& w, const Value& v) {
  w.U8(static_cast<std::uint8_t>(v.kind()));
  std::visit(ValueWriter{w}, v.storage());
}

// Only entering a table raises the depth: ReadTable hands its own depth on to its values, and a
// table among them is read at depth + 1.
Value ReadValue(WireReader& r, int depth) {
  if (depth > kMaxValueDepth) {
    r.Fail(WireError::TooDeep, "values nested deeper than " + std::to_string(kMaxValueDepth));
    return {};
  }
  std::uint8_t kind = r.U8();
  // A failed read yields 0, which must not be taken for a kind that was really sent.
  if (!r.ok()) return {};
  switch (static_cast<ValueKind>(kind)) {
    case ValueKind::Null: return {};
    case ValueKind::Bool: return Value(r.Bool());
    case ValueKind::Byte: return Value(r.U8());
    case ValueKind::Int: return Value(r.VarI32());
    case ValueKind::Float: return Value(ReadFinite(r));
    case ValueKind::Double: {
      double d = r.F64();
      if (!std::isfinite(d)) r.Fail(WireError::BadField, "non-finite double");
      return Value(d);
    }
    case ValueKind::String: return Value(r.Str(kMaxStringBytes));
    case ValueKind::ByteArray: {
      ByteSpan b = r.Blob(kMaxByteArray);
      return Value(ByteArray(b.begin(), b.end()));
    }
    case ValueKind::IntArray: {
      // The count is checked against the bytes left, at least one per item, before the reserve: a
      // claim of 1000 items with 10 bytes left fails here.
      std::uint32_t n = r.Count(kMaxIntArray);
      IntArray a;
      a.reserve(n);
      for (std::uint32_t i = 0; i < n && r.ok(); ++i) a.push_back(r.VarI32());
      return Value(std::move(a));
    }
    case ValueKind::Vector3: {
      Vector3 v;
      v.x = ReadFinite(r);
      v.y = ReadFinite(r);
      v.z = ReadFinite(r);
      return Value(v);
    }
    case ValueKind::Quaternion: {
      Quaternion q;
      q.x = ReadFinite(r);
      q.y = ReadFinite(r);
      q.z = ReadFinite(r);
      q.w = ReadFinite(r);
      // As in a message's rotation field: one that cannot be normalised turns every transform
      // it reaches into NaN.
      if (r.ok() && !(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1e-6f)) {
        // The limit applies to the squared length, so a length of 0.001 or less is refused:
        // (0.0005, 0, 0, 0) gives 2.5e-7 and fails.
        r.Fail(WireError::BadField, "zero-length rotation");
      }
      return Value(q);
    }
    case ValueKind::Player: return Value(PlayerHandle{r.VarI32()});
    case ValueKind::Table: return Value(ReadTable(r, depth + 1));
  }
  // A byte that matches no case leaves the switch and ends up here.
  r.Fail(WireError::BadKind, "value kind " + std::to_string(kind));
  return {};
}

// ReadTable accepts the result only if the table iterates in strictly ascending key order and
// holds no null values.
void WriteTable(WireWriter& w, const Table& t) {
  w.VarU32(static_cast<std::uint32_t>(t.size()));
  for (const auto& [key, value] : t) {
    w.Str(key);
    WriteValue(w, value);
  }
}

Table ReadTable(WireReader& r, int depth) {
  Table t;
  if (depth > kMaxValueDepth) {
    r.Fail(WireError::TooDeep, "tables nested deeper than " + std::to_string(kMaxValueDepth));
    return t;
  }
  // Each entry takes at least a key length byte and a kind byte.
  std::uint32_t n = r.Count(kMaxTableEntries, 2);
  // Keys compare bytewise and must rise strictly: after "a", "b" passes, while a second "a" or a
  // "B" is refused.
  std::string previous;
  for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
    std::string key = r.Str(kMaxKeyBytes);
    if (!r.ok()) break;
    if (i > 0 && !(previous < key)) {
      r.Fail(WireError::KeysNotAscending, "key \"" + key + "\" after \"" + previous + "\"");
      break;
    }
    Value v = ReadValue(r, depth);
    if (!r.ok()) break;
    if (v.IsNull()) {
      // A table never holds null: null is how a property change says "remove".
      r.Fail(WireError::BadKind, "null value for key \"" + key + "\" inside a table");
      break;
    }
    // Copied before the next line moves the key away.
    previous = key;
    t.Set(std::move(key), std::move(v));
  }
  return t;
}

void WriteValueList(WireWriter& w, const ValueList& values) {
  w.VarU32(static_cast<std::uint32_t>(values.size()));
  for (const auto& v : values) WriteValue(w, v);
}

// Unlike a table, a list may hold nulls, since position and not a key identifies each item.
ValueList ReadValueList(WireReader& r) {
  std::uint32_t n = r.Count(kMaxListValues);
  ValueList out;
  out.reserve(n);
  for (std::uint32_t i = 0; i < n && r.ok(); ++i) out.push_back(ReadValue(r));
  return out;
}

PackedValues Pack(const ValueList& values) {
  WireWriter w;
  WriteValueList(w, values);
  return PackedValues{w.Take()};
}

// All or nothing: a failure, or bytes left over, gives an empty list, which looks the same as a
// packed empty one.
ValueList Unpack(const PackedValues& packed) {
  WireReader r(packed.bytes);
  ValueList out = ReadValueList(r);
  r.ExpectEnd();
  return r.ok() ? out : ValueList{};
}

// A reader of its own makes ExpectEnd apply to this span alone. The failure is copied to `errors`,
// which keeps an earlier error if it has one; the result speaks only for this span.
bool ValidateValueList(ByteSpan bytes, WireReader& errors) {
  WireReader r(bytes);
  ReadValueList(r);
  r.ExpectEnd();
  if (!r.ok()) errors.Fail(r.error(), "in value list: " + r.errorText());
  return r.ok();
}

}  // namespace scramble::net
