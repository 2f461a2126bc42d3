// Values on the wire: every kind round-trips, limits hold at their edge, varints are exact.

#include "net/wire/WireValue.h"
#include "platform/room.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace scramble::net {
namespace {

// Writes `v` with a fresh writer, reads it back and hands out the reader's error. `error` is
// overwritten on success too, so a caller can reuse one variable. Writing is not checked here: a
// refusal shows up only on the reading side.
Value RoundTrip(const Value& v, WireError* error = nullptr) {
  WireWriter w;
  WriteValue(w, v);
  WireReader r(w.bytes());
  Value out = ReadValue(r);
  // Turns leftover bytes into an error, so a read that stops short of what was written cannot pass
  // as a round trip.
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
  // Each kind is tried at its limit and one element past it. For the longer value the returned
  // value is ignored, since only the TooLong error matters.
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
  // Length 0.0001 is refused while the 0.01 rotation at the end of this test passes, so the cutoff
  // must stay between the two.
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
  // This reader has no bytes of its own. The list is passed separately, and the reader is there to
  // receive the error.
  WireReader errors(ByteSpan{});
  EXPECT_FALSE(ValidateValueList(p.bytes, errors));
  EXPECT_EQ(errors.error(), WireError::BadField);
  // A small but usable rotation still travels.
  WireError error = WireError::None;
  const Value small(Quaternion{0.01f, 0, 0, 0});
  // Equality also shows that the short rotation is not scaled to unit length on the way.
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
    // Must stop the test on a mismatch: the vector branch below dereferences the result of `As` on
    // the value read back.
    ASSERT_EQ(back[i].kind(), values[i].kind());
    if (const Vector3* v = values[i].As<Vector3>()) {
      const Vector3 b = *back[i].As<Vector3>();
      // For large coordinates this is stricter than it looks. Floats near 99999.9 lie about 0.008
      // apart, so being within 0.001 means getting the very same float back.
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
  // The first byte declares one value, and the run's length sits above the low four bits of the
  // second. Reusing `errors` works because nothing has failed on it yet; a reader keeps its first
  // error.
  EXPECT_FALSE(ValidateValueList(bad, errors));
  EXPECT_EQ(errors.error(), WireError::TooLong);
}

// How far apart two directions given in degrees are, the short way round.
double AngleBetween(double a, double b) {
  // `fmod` drops whole turns, then the shorter way is taken: 359.9 against 0 gives 359.9, and the
  // minimum with 360 - 359.9 is 0.1.
  double d = std::fmod(std::abs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

TEST(WireValue, AStreamAngleTravelsInTwoBytesAndComesBackWithinATenthOfADegreeAcrossTheWrap) {
  // Written as the game writes its yaw, packed as the client packs a stream entry, read as a
  // copy reads it.
  const std::vector<float> angles{0.0f,     0.0027f,  0.0028f, 45.0f,    90.0f,     179.9973f, 180.0f,
                                  270.001f, 359.9f,   359.997f, 359.999f, 359.9999f, 360.0f,    360.004f,
                                  -0.001f,  -0.0028f, -90.0f,   -359.99f, 720.5f,    -1.0e6f,   12345.678f};
  NetStream written(true);
  written.SendNext(Value(Vector3{1, 2, 3}));
  for (float a : angles) written.SendNextAngle(a);
  written.SendNext(Value(true));

  const PackedValues packed = PackCompact(written.values(), written.angles());
  WireReader errors(ByteSpan{});
  ASSERT_TRUE(ValidateValueList(packed.bytes, errors)) << errors.errorText();
  // Both packings hold the same vector and bool, so only the angles differ: 5 bytes each unmarked,
  // 3 marked. The 21 angles save 42 bytes.
  EXPECT_EQ(PackCompact(written.values()).bytes.size() - packed.bytes.size(), 2 * angles.size())
      << "a kind byte and two bytes instead of a kind byte and a float";

  NetStream read = NetStream::ForReading(Unpack(packed));
  ASSERT_TRUE(read.ReceiveNext<Vector3>());
  for (float a : angles) {
    SCOPED_TRACE(a);
    const std::optional<float> back = read.ReceiveNextAngle();
    ASSERT_TRUE(back);
    EXPECT_GE(*back, 0.0f);
    // The upper bound is strict because 359.9999 is nearer to a full turn than to the last step
    // below it, and has to come back as 0 rather than 360.
    EXPECT_LT(*back, 360.0f);
    EXPECT_LE(AngleBetween(*back, a), 0.1);
    // One step is 360 / 65536, about 0.0055 degrees, so rounding may cost half of that, about
    // 0.00275. The inputs 0.0027 and 0.0028 sit on either side of that half step. The extra 1e-4
    // leaves room for float rounding.
    EXPECT_LE(AngleBetween(*back, a), 360.0 / 65536 / 2 + 1e-4) << "a 65536th of a turn, rounded";
  }
  // The bool written after the angles shows that reading them kept its place in the list.
  EXPECT_EQ(read.ReceiveNext<bool>(), true);
  EXPECT_EQ(read.remaining(), 0u);
}

TEST(WireValue, WhatIsNotAFiniteAngleIsNotQuantisedAndABrokenAngleIsRefused) {
  // Marks on values that are not finite floats leave them as they are: a non-finite yaw is
  // refused before it is sent, as before, and an int stays an int.
  NetStream written(true);
  written.SendNextAngle(std::numeric_limits<float>::quiet_NaN());
  WireReader errors(ByteSpan{});
  EXPECT_FALSE(ValidateValueList(PackCompact(written.values(), written.angles()).bytes, errors));
  EXPECT_EQ(errors.error(), WireError::BadField);

  const ValueList ints{Value(std::int32_t{7}), Value(std::int32_t{-400})};
  const std::vector<std::size_t> marks{0, 1};
  EXPECT_EQ(Unpack(PackCompact(ints, marks)), ints);

  // An angle cut short, or one past the list's count, is refused.
  for (const Bytes& bad : {Bytes{1, kAngleKind, 0x12}, Bytes{1, kAngleKind, 0x12, 0x34, kAngleKind, 0, 0}}) {
    // A fresh reader for each list, since an error kept from the first would still be there for
    // the second.
    WireReader e(ByteSpan{});
    EXPECT_FALSE(ValidateValueList(bad, e));
  }

  // A plain float read as an angle is wrapped the same way; anything else is not an angle.
  NetStream plain = NetStream::ForReading({Value(-90.0f), Value(725.0f), Value(std::int32_t{3})});
  // -90 + 360 = 270 and 725 - 2 * 360 = 5. These floats are exact, so plain equality holds.
  EXPECT_EQ(plain.ReceiveNextAngle(), 270.0f);
  EXPECT_EQ(plain.ReceiveNextAngle(), 5.0f);
  EXPECT_EQ(plain.ReceiveNextAngle(), std::nullopt);
  EXPECT_EQ(plain.remaining(), 1u) << "not consumed";
}

TEST(WireValue, PackedListsAreValidatedBeforeTheyAreTrusted) {
  PackedValues p = Pack({Value(1), Value("two")});
  EXPECT_EQ(Unpack(p), (ValueList{Value(1), Value("two")}));
  // Unpacked into a list that held more, and into one after a list that failed.
  ValueList into{Value(9), Value(8), Value("old"), Value(7)};
  // Four old values give way to two: the list is replaced, not appended to.
  Unpack(p, into);
  EXPECT_EQ(into, (ValueList{Value(1), Value("two")}));
  // `into` still holds two values here, so finding it empty afterwards proves that a failed read
  // clears the old contents.
  Unpack(PackedValues{Bytes{2, 3}}, into);
  EXPECT_TRUE(into.empty()) << "a list that does not read is empty";
  Unpack(PackCompact({Value(Vector3{1, 2, 3}), Value(true), Value(false)}), into);
  EXPECT_EQ(into, (ValueList{Value(Vector3{1, 2, 3}), Value(true), Value(false)}));
  WireReader errors(ByteSpan{});
  EXPECT_TRUE(ValidateValueList(p.bytes, errors));
  // Cuts the last byte of "two". The successful check has to come first, because `errors` would
  // keep a failure.
  p.bytes.pop_back();
  EXPECT_FALSE(ValidateValueList(p.bytes, errors));
  EXPECT_EQ(errors.error(), WireError::Truncated);
}

TEST(Wire, VarintsTakeTheFewestBytesAndSignedOnesZigzag) {
  struct Case {
    std::int32_t value;
    std::size_t bytes;
  };
  // Zigzag maps 0, -1, 63, -64, 64, -65 to 0, 1, 126, 127, 128, 129. A byte carries seven bits, so
  // 127 is the last to fit in one. The extremes need all 32 bits, hence five bytes.
  const Case cases[] = {{0, 1}, {-1, 1}, {63, 1}, {-64, 1}, {64, 2}, {-65, 2},
                        {std::numeric_limits<std::int32_t>::max(), 5},
                        {std::numeric_limits<std::int32_t>::min(), 5}};
  for (const Case& c : cases) {
    WireWriter w;
    w.VarI32(c.value);
    EXPECT_EQ(w.size(), c.bytes) << c.value;
    WireReader r(w.bytes());
    EXPECT_EQ(r.VarI32(), c.value);
    // `AtEnd` checks that reading used exactly the bytes that writing produced.
    EXPECT_TRUE(r.ok() && r.AtEnd());
  }
  WireWriter w;
  // Four bytes carry 28 bits, so the fifth must deliver the top four without losing any.
  w.VarU32(std::numeric_limits<std::uint32_t>::max());
  WireReader r(w.bytes());
  EXPECT_EQ(r.VarU32(), std::numeric_limits<std::uint32_t>::max());
}

// Reads with room to spare after them take a shorter path than reads near the end of the input:
// both must read the same values and fail with the same error at the same byte.
TEST(Wire, AReadGivesTheSameValueOrErrorWhetherMoreBytesFollowItOrNot) {
  const std::vector<std::uint32_t> values = {0,       1,        127,        128,        16383,     16384,
                                             2097151, 2097152,  268435455,  268435456,  0x7FFFFFFF,
                                             0xFFFFFFFF};
  for (std::uint32_t v : values) {
    WireWriter w;
    w.VarU32(v);
    const std::size_t size = w.size();
    Bytes padded = w.bytes();
    padded.insert(padded.end(), 8, 0xAB);
    for (const Bytes& input : {w.bytes(), padded}) {
      WireReader r(input);
      EXPECT_EQ(r.VarU32(), v);
      EXPECT_TRUE(r.ok());
      EXPECT_EQ(r.position(), size) << v;
    }
  }
  const std::vector<std::pair<const char*, Bytes>> broken = {
      {"six bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
      {"over 32 bits", {0xFF, 0xFF, 0xFF, 0xFF, 0x10}},
      {"over 32 bits with the continuation bit", {0xFF, 0xFF, 0xFF, 0xFF, 0x8F}},
      {"cut short", {0xFF, 0xFF}},
      {"empty", {}},
  };
  for (const auto& [what, bytes] : broken) {
    SCOPED_TRACE(what);
    WireReader alone(bytes);
    alone.VarU32();
    ASSERT_FALSE(alone.ok());
    // Only inputs that stop on their own differ when more follows; a cut-short one then reads.
    if (bytes.size() >= 5) {
      Bytes padded = bytes;
      padded.insert(padded.end(), 8, 0x00);
      WireReader more(padded);
      EXPECT_EQ(more.VarU32(), 0u);
      EXPECT_EQ(more.error(), alone.error());
      EXPECT_EQ(more.errorText(), alone.errorText());
    }
  }
  // Fixed-size reads and bytes: at the end, and one byte short of it.
  WireWriter w;
  w.U8(7);
  w.F32(1.5f);
  w.F64(-2.25);
  WireReader r(w.bytes());
  EXPECT_EQ(r.U8(), 7);
  EXPECT_EQ(r.F32(), 1.5f);
  EXPECT_EQ(r.F64(), -2.25);
  EXPECT_TRUE(r.ok() && r.AtEnd());
  Bytes shortF64(w.bytes().begin(), w.bytes().end() - 1);
  WireReader s(shortF64);
  s.U8();
  s.F32();
  EXPECT_EQ(s.F64(), 0.0);
  EXPECT_EQ(s.error(), WireError::Truncated);
  EXPECT_EQ(s.errorText(), "truncated at byte 5: double needs 8 bytes, 7 left");
  EXPECT_EQ(s.U8(), 0) << "nothing is read after a failure";
}

TEST(Wire, AReaderStopsAtTheFirstErrorAndKeepsIt) {
  // A length of five followed by a single character. Five is below the limit of 10 passed to
  // `Str`, so the error is Truncated rather than TooLong.
  const std::uint8_t bytes[] = {0x05, 'a'};
  WireReader r(bytes);
  EXPECT_EQ(r.Str(10), "");
  EXPECT_EQ(r.error(), WireError::Truncated);
  // After an error, reads yield zero or empty values, so callers can read several fields and check
  // once at the end.
  EXPECT_EQ(r.U8(), 0);
  // A later failure must not replace the first, which names the real cause.
  r.Fail(WireError::BadKind, "later");
  EXPECT_EQ(r.error(), WireError::Truncated);
}

}  // namespace
}  // namespace scramble::net
