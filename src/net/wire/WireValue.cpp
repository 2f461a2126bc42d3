#include "net/wire/WireValue.h"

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

namespace {

// Whole millimetres that an i32 varint holds with room to spare.
constexpr float kMaxCompactMetres = 1.0e6f;

bool FitsMillimetres(const Vector3& v) {
  return std::abs(v.x) < kMaxCompactMetres && std::abs(v.y) < kMaxCompactMetres && std::abs(v.z) < kMaxCompactMetres;
}

// In double: the float nearest to the millimetre stays within a millimetre of what was written
// even where floats are coarser than that.
std::int32_t Millimetres(float metres) { return static_cast<std::int32_t>(std::llround(double{metres} * 1000.0)); }
float Metres(std::int32_t millimetres) { return static_cast<float>(static_cast<double>(millimetres) / 1000.0); }

// An angle as a 65536th of a turn, wrapped into [0, 360) first (in double, exactly), so that
// 359.999° and -0.001° land next to 0° as they should. Every step is a whole number of 45/8192
// degrees, which a float holds exactly.
constexpr double kTurnSteps = 65536.0;
std::uint16_t TurnSteps(float degrees) {
  double wrapped = std::fmod(double{degrees}, 360.0);
  if (wrapped < 0) wrapped += 360.0;
  return static_cast<std::uint16_t>(std::llround(wrapped / 360.0 * kTurnSteps) & 0xFFFF);
}
float Degrees(std::uint16_t steps) { return static_cast<float>(steps * (360.0 / kTurnSteps)); }
void WriteAngle(WireWriter& w, float degrees) {
  const std::uint16_t steps = TurnSteps(degrees);
  w.U8(kAngleKind);
  w.U8(static_cast<std::uint8_t>(steps & 0xFF));
  w.U8(static_cast<std::uint8_t>(steps >> 8));
}
float ReadAngle(WireReader& r) {
  const std::uint8_t low = r.U8();
  const std::uint8_t high = r.U8();
  return Degrees(static_cast<std::uint16_t>(low | (high << 8)));
}

}  // namespace

namespace {

// The one reader of values. With an output it builds what it reads; without one (nullptr) it
// only checks: the same walk with every check, allocating nothing (strings and arrays are
// passed over in the input), which is how a packed list is validated before it is kept.

ValueKind ReadValueInto(WireReader& r, int depth, Value* out);

void ReadTableInto(WireReader& r, int depth, Table* out) {
  if (depth > kMaxValueDepth) {
    r.Fail(WireError::TooDeep, "tables nested deeper than " + std::to_string(kMaxValueDepth));
    return;
  }
  // Each entry takes at least a key length byte and a kind byte.
  std::uint32_t n = r.Count(kMaxTableEntries, 2);
  std::string_view previous;
  Value v;
  for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
    std::string_view key = r.StrView(kMaxKeyBytes);
    if (!r.ok()) break;
    if (i > 0 && !(previous < key)) {
      r.Fail(WireError::KeysNotAscending,
             "key \"" + std::string(key) + "\" after \"" + std::string(previous) + "\"");
      break;
    }
    ValueKind kind = ReadValueInto(r, depth, out ? &v : nullptr);
    if (!r.ok()) break;
    if (kind == ValueKind::Null) {
      // A table never holds null: null is how a property change says "remove".
      r.Fail(WireError::BadKind, "null value for key \"" + std::string(key) + "\" inside a table");
      break;
    }
    previous = key;
    if (out) out->Set(std::string(key), std::move(v));
  }
}

ValueKind ReadValueInto(WireReader& r, int depth, Value* out) {
  if (depth > kMaxValueDepth) {
    r.Fail(WireError::TooDeep, "values nested deeper than " + std::to_string(kMaxValueDepth));
    return ValueKind::Null;
  }
  std::uint8_t kind = r.U8();
  if (!r.ok()) return ValueKind::Null;
  auto put = [out](auto&& v) {
    if (out) *out = Value(std::forward<decltype(v)>(v));
  };
  switch (static_cast<ValueKind>(kind)) {
    case ValueKind::Null: put(Value()); break;
    case ValueKind::Bool: put(r.Bool()); break;
    case ValueKind::Byte: put(r.U8()); break;
    case ValueKind::Int: put(r.VarI32()); break;
    case ValueKind::Float: put(ReadFinite(r)); break;
    case ValueKind::Double: {
      double d = r.F64();
      if (!std::isfinite(d)) r.Fail(WireError::BadField, "non-finite double");
      put(d);
      break;
    }
    case ValueKind::String: {
      std::string_view s = r.StrView(kMaxStringBytes);
      if (out) *out = Value(std::string(s));
      break;
    }
    case ValueKind::ByteArray: {
      ByteSpan b = r.Blob(kMaxByteArray);
      if (out) *out = Value(ByteArray(b.begin(), b.end()));
      break;
    }
    case ValueKind::IntArray: {
      std::uint32_t n = r.Count(kMaxIntArray);
      IntArray a;
      if (out) a.reserve(n);
      for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
        std::int32_t v = r.VarI32();
        if (out) a.push_back(v);
      }
      if (out) *out = Value(std::move(a));
      break;
    }
    case ValueKind::Vector3: {
      Vector3 v;
      v.x = ReadFinite(r);
      v.y = ReadFinite(r);
      v.z = ReadFinite(r);
      put(v);
      break;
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
        r.Fail(WireError::BadField, "zero-length rotation");
      }
      put(q);
      break;
    }
    case ValueKind::Player: put(PlayerHandle{r.VarI32()}); break;
    case ValueKind::Table: {
      Table t;
      ReadTableInto(r, depth + 1, out ? &t : nullptr);
      if (out) *out = Value(std::move(t));
      break;
    }
    default: r.Fail(WireError::BadKind, "value kind " + std::to_string(kind)); return ValueKind::Null;
  }
  return static_cast<ValueKind>(kind);
}

// A list's items, in either form (plain values or the compact kinds). `out` is cleared first
// and keeps its storage.
void ReadListInto(WireReader& r, ValueList* out) {
  std::uint32_t n = r.Count(kMaxListValues);
  if (out) {
    out->clear();
    out->reserve(n);
  }
  std::uint32_t read = 0;
  while (read < n && r.ok()) {
    std::uint8_t kind = r.PeekU8();
    if (kind == kVectorMillimetresKind) {
      r.U8();
      Vector3 v;
      v.x = Metres(r.VarI32());
      v.y = Metres(r.VarI32());
      v.z = Metres(r.VarI32());
      if (out) out->emplace_back(v);
      ++read;
    } else if (kind == kAngleKind) {
      r.U8();
      const float degrees = ReadAngle(r);
      if (out) out->emplace_back(degrees);
      ++read;
    } else if ((kind & 0xC0) == kBoolRunKind) {
      r.U8();
      const std::uint32_t count = ((kind >> 4) & 0x3) + 1;
      if (read + count > n) {
        r.Fail(WireError::TooLong, "a run of bools past the list's count");
        break;
      }
      if (out) {
        for (std::uint32_t i = 0; i < count; ++i) out->emplace_back(((kind >> i) & 1) != 0);
      }
      read += count;
    } else {
      ReadValueInto(r, 1, out ? &out->emplace_back() : nullptr);
      ++read;
    }
  }
}

}  // namespace

Value ReadValue(WireReader& r, int depth) {
  Value v;
  ReadValueInto(r, depth, &v);
  return v;
}

Table ReadTable(WireReader& r, int depth) {
  Table t;
  ReadTableInto(r, depth, &t);
  return t;
}

ValueList ReadValueList(WireReader& r) {
  ValueList out;
  ReadListInto(r, &out);
  return out;
}

void ReadValueList(WireReader& r, ValueList& out) { ReadListInto(r, &out); }

void WriteTable(WireWriter& w, const Table& t) {
  w.VarU32(static_cast<std::uint32_t>(t.size()));
  for (const auto& [key, value] : t) {
    w.Str(key);
    WriteValue(w, value);
  }
}

void WriteValueList(WireWriter& w, const ValueList& values) {
  w.VarU32(static_cast<std::uint32_t>(values.size()));
  for (const auto& v : values) WriteValue(w, v);
}

PackedValues PackCompact(const ValueList& values, std::span<const std::size_t> angles) {
  WireWriter w;
  w.bytes().reserve(1 + 4 * values.size());  // an avatar's entry in one allocation
  w.VarU32(static_cast<std::uint32_t>(values.size()));
  std::size_t nextAngle = 0;
  for (std::size_t i = 0; i < values.size();) {
    const Value& v = values[i];
    while (nextAngle < angles.size() && angles[nextAngle] < i) ++nextAngle;
    if (nextAngle < angles.size() && angles[nextAngle] == i && v.kind() == ValueKind::Float &&
        std::isfinite(*v.As<float>())) {
      WriteAngle(w, *v.As<float>());
      ++i;
      continue;
    }
    if (v.kind() == ValueKind::Bool) {
      std::uint8_t bits = 0;
      std::size_t count = 0;
      while (count < 4 && i + count < values.size() && values[i + count].kind() == ValueKind::Bool) {
        if (*values[i + count].As<bool>()) bits |= static_cast<std::uint8_t>(1u << count);
        ++count;
      }
      w.U8(static_cast<std::uint8_t>(kBoolRunKind | ((count - 1) << 4) | bits));
      i += count;
      continue;
    }
    if (v.kind() == ValueKind::Vector3 && FitsMillimetres(*v.As<Vector3>())) {
      const Vector3 p = *v.As<Vector3>();
      w.U8(kVectorMillimetresKind);
      w.VarI32(Millimetres(p.x));
      w.VarI32(Millimetres(p.y));
      w.VarI32(Millimetres(p.z));
    } else {
      WriteValue(w, v);
    }
    ++i;
  }
  return PackedValues{w.Take()};
}

PackedValues Pack(const ValueList& values) {
  WireWriter w;
  WriteValueList(w, values);
  return PackedValues{w.Take()};
}


ValueList Unpack(const PackedValues& packed) {
  ValueList out;
  Unpack(packed, out);
  return out;
}

void Unpack(const PackedValues& packed, ValueList& out) {
  WireReader r(packed.bytes);
  ReadListInto(r, &out);
  r.ExpectEnd();
  if (!r.ok()) out.clear();
}

bool ValidateValueList(ByteSpan bytes, WireReader& errors) {
  WireReader r(bytes);
  ReadListInto(r, nullptr);
  r.ExpectEnd();
  if (!r.ok()) errors.Fail(r.error(), "in value list: " + r.errorText());
  return r.ok();
}

}  // namespace scramble::net
