// Values on the wire: every kind round-trips, limits hold at their edge, varints are exact.

#include "net/WireValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace scramble::net {
namespace {

Value RoundTrip(const Value& v, WireError* error = nullptr) {
  WireWriter w;
  WriteValue(w, v);
  WireReader r(w.bytes());
  Value out = ReadValue(r);
  r.ExpectEnd();
  if (error) *error = r.error();
  return out;
}

TEST(WireValue, EveryKindRoundTrips) {
  const Value values[] = {
      Value(),
      Value(true),
      Value(std::uint8_t{255}),
      Value(std::int32_t{std::numeric_limits<std::int32_t>::min()}),
      Value(std::int32_t{std::numeric_limits<std::int32_t>::max()}),
      Value(-0.0f),
      Value(1e300),
      Value(std::string("héllo")),
      Value(ByteArray{0, 255, 7}),
      Value(IntArray{-1, 0, 1 << 30}),
      Value(Vector3{1, -2, 3.5f}),
      Value(Quaternion{0.5f, 0.5f, 0.5f, 0.5f}),
      Value(PlayerHandle{42}),
      Value(Table{{"a", Value(1)}, {"b", Value(Table{{"c", Value("d")}})}}),
  };
  for (const Value& v : values) {
    WireError error = WireError::None;
    EXPECT_EQ(RoundTrip(v, &error), v) << v.ToString();
    EXPECT_EQ(error, WireError::None) << v.ToString();
  }
}

TEST(WireValue, LimitsHoldExactlyAtTheirEdge) {
  struct Case {
    const char* what;
    Value atLimit;
    Value overLimit;
  };
  const Case cases[] = {
      {"string", Value(std::string(kMaxStringBytes, 's')), Value(std::string(kMaxStringBytes + 1, 's'))},
      {"byte array", Value(ByteArray(kMaxByteArray, 1)), Value(ByteArray(kMaxByteArray + 1, 1))},
      {"int array", Value(IntArray(kMaxIntArray, 1)), Value(IntArray(kMaxIntArray + 1, 1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WireError error = WireError::None;
    EXPECT_EQ(RoundTrip(c.atLimit, &error), c.atLimit);
    EXPECT_EQ(error, WireError::None);
    RoundTrip(c.overLimit, &error);
    EXPECT_EQ(error, WireError::TooLong);
  }
}

TEST(WireValue, AZeroRotationIsRefusedWhereverAValueCarriesOne) {
  const Value zero(Quaternion{0, 0, 0, 0});
  const Value nearlyZero(Quaternion{1e-4f, 0, 0, 0});
  struct Case {
    const char* what;
    Value value;
  };
  const Case cases[] = {
      {"bare", zero},
      {"nearly zero", nearlyZero},
      {"in a table", Value(Table{{"a", Value(1)}, {"rot", zero}})},
      {"in a nested table", Value(Table{{"t", Value(Table{{"rot", zero}})}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WireError error = WireError::None;
    RoundTrip(c.value, &error);
    EXPECT_EQ(error, WireError::BadField);
  }
  // A packed list (RPC arguments, stream values) is checked by the same reader.
  PackedValues p = Pack({Value(1), zero});
  WireReader errors(ByteSpan{});
  EXPECT_FALSE(ValidateValueList(p.bytes, errors));
  EXPECT_EQ(errors.error(), WireError::BadField);
  // A small but usable rotation still travels.
  WireError error = WireError::None;
  const Value small(Quaternion{0.01f, 0, 0, 0});
  EXPECT_EQ(RoundTrip(small, &error), small);
  EXPECT_EQ(error, WireError::None);
}

TEST(WireValue, TheStreamsCompactFormKeepsVectorsWithinAMillimetreAndEverythingElseExact) {
  const ValueList values{
      Value(Vector3{0, 0, 0}),
      Value(Vector3{12.3456f, -0.0004f, 99.9995f}),
      Value(Vector3{-1234.5678f, 0.0005f, 4096.001f}),
      Value(Vector3{16384.7f, -99999.9f, 999999.f}),
      Value(Vector3{2.5e6f, 1, 1}),  // too large for millimetres: sent as floats
      Value(true), Value(false), Value(true), Value(true), Value(false), Value(true),
      Value(90.25f), Value(7), Value(std::string("s")), Value(false),
      Value(Quaternion{0.5f, 0.5f, 0.5f, 0.5f}),
  };
  PackedValues compact = PackCompact(values);
  WireReader errors(ByteSpan{});
  ASSERT_TRUE(ValidateValueList(compact.bytes, errors)) << errors.errorText();
  const ValueList back = Unpack(compact);
  ASSERT_EQ(back.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(values[i].ToString());
    ASSERT_EQ(back[i].kind(), values[i].kind());
    if (const Vector3* v = values[i].As<Vector3>()) {
      const Vector3 b = *back[i].As<Vector3>();
      EXPECT_LE(std::abs(b.x - v->x), 0.001f);
      EXPECT_LE(std::abs(b.y - v->y), 0.001f);
      EXPECT_LE(std::abs(b.z - v->z), 0.001f);
    } else {
      EXPECT_EQ(back[i], values[i]);
    }
  }
  EXPECT_LT(compact.bytes.size(), Pack(values).bytes.size());

  // A run of bools that claims more values than the list holds is refused.
  Bytes bad{1, static_cast<std::uint8_t>(kBoolRunKind | (2 << 4))};
  EXPECT_FALSE(ValidateValueList(bad, errors));
  EXPECT_EQ(errors.error(), WireError::TooLong);
}

TEST(WireValue, PackedListsAreValidatedBeforeTheyAreTrusted) {
  PackedValues p = Pack({Value(1), Value("two")});
  EXPECT_EQ(Unpack(p), (ValueList{Value(1), Value("two")}));
  WireReader errors(ByteSpan{});
  EXPECT_TRUE(ValidateValueList(p.bytes, errors));
  p.bytes.pop_back();
  EXPECT_FALSE(ValidateValueList(p.bytes, errors));
  EXPECT_EQ(errors.error(), WireError::Truncated);
}

TEST(Wire, VarintsTakeTheFewestBytesAndSignedOnesZigzag) {
  struct Case {
    std::int32_t value;
    std::size_t bytes;
  };
  const Case cases[] = {{0, 1}, {-1, 1}, {63, 1}, {-64, 1}, {64, 2}, {-65, 2},
                        {std::numeric_limits<std::int32_t>::max(), 5},
                        {std::numeric_limits<std::int32_t>::min(), 5}};
  for (const Case& c : cases) {
    WireWriter w;
    w.VarI32(c.value);
    EXPECT_EQ(w.size(), c.bytes) << c.value;
    WireReader r(w.bytes());
    EXPECT_EQ(r.VarI32(), c.value);
    EXPECT_TRUE(r.ok() && r.AtEnd());
  }
  WireWriter w;
  w.VarU32(std::numeric_limits<std::uint32_t>::max());
  WireReader r(w.bytes());
  EXPECT_EQ(r.VarU32(), std::numeric_limits<std::uint32_t>::max());
}

TEST(Wire, AReaderStopsAtTheFirstErrorAndKeepsIt) {
  const std::uint8_t bytes[] = {0x05, 'a'};
  WireReader r(bytes);
  EXPECT_EQ(r.Str(10), "");
  EXPECT_EQ(r.error(), WireError::Truncated);
  EXPECT_EQ(r.U8(), 0);
  r.Fail(WireError::BadKind, "later");
  EXPECT_EQ(r.error(), WireError::Truncated);
}

}  // namespace
}  // namespace scramble::net
