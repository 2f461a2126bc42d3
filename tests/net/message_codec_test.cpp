// Whole messages: every kind survives a round trip byte for byte, and the decoder turns every
// truncated, padded, oversized or ill-typed input into a clear error.

#include "net/server/EnetTransport.h"
#include "net/wire/MessageCodec.h"
#include "platform/room.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <cmath>
#include <limits>

namespace scramble::net {
namespace {

Table SampleTable() {
  Table nested{{"deep", Value(std::int32_t{-7})}};
  return Table{{"elim", Value(true)},
               {"modes", Value(ByteArray{4, 0, 2, 1, 3})},
               {"nested", Value(nested)},
               {"pos", Value(Vector3{1.5f, -2, 3})},
               {"s", Value(std::int32_t{12})},
               {"who", Value(PlayerHandle{3})}};
}

// DecodedValuesAreTheValuesThatWereSent looks up the int array at index 2 and the text at index 4,
// so keep their places when adding values.
PackedValues SampleArgs() {
  return Pack({Value(2.5), Value(std::uint8_t{7}), Value(IntArray{1, -2, 300000}),
               Value(Quaternion{1, 0, 0, 0}), Value("text"), Value(0.25f)});
}

// Feeds the round trip, truncation and decoder reuse tests, so a client message added here is
// covered by the three at once.
std::vector<ClientMessage> ClientSamples() {
  return {
      Hello{kProtocolVersion, "1.0", "12345678", "Nick"},
      JoinLobby{},
      JoinRandom{},
      CreateRoom{"1234567", true, false, 30, SampleTable()},
      LeaveRoom{},
      SetPlayerProperties{3, PropertyChanges{SampleTable(), {"gone", "old"}}},
      SetRoomProperties{PropertyChanges{Table{{"modes", Value(ByteArray{1})}}, {}}},
      SetRoomFlags{SetRoomFlags::kOpen | SetRoomFlags::kVisible, false, false},
      SetNickname{"Zed"},
      SetMaster{2},
      RpcRequest{200001, "RPCPos", RpcKind::AllBuffered, SampleArgs()},
      InstantiateRequest{100003, "ThirdPersonWalker_A_Animated", Vector3{1, 2, 3}, Quaternion{0, 0, 1, 0}},
      DestroyRequest{100003},
      DestroyAllRequest{},
      StreamUpdate{{StreamEntry{100001, SampleArgs()}, StreamEntry{4, Pack({Value(true)})}}},
      TimeRequest{123.25},
      KeepAlive{},
  };
}

// Used by the round trip and reuse tests. JoinedRoom must stay at index 5, with an inactive second
// player, because a later test fetches it by position.
std::vector<ServerMessage> ServerSamples() {
  return {
      Welcome{kProtocolVersion, "eu", 99.5},
      JoinedLobby{},
      JoinRandomFailed{Reason::NoMatchingRoom, "no open room"},
      RoomCreated{"room"},
      CreateRoomFailed{Reason::RoomNameTaken, "taken"},
      JoinedRoom{"room", true, true, 30, SampleTable(), 2, 1,
                 {PlayerInfo{1, "a", false, SampleTable()}, PlayerInfo{2, "b", true, {}}}, 5.0},
      LeftRoom{},
      PlayerEntered{PlayerInfo{4, "d", false, Table{{"s", Value(std::int32_t{1})}}}},
      PlayerLeft{4},
      PlayerInactive{4, true},
      MasterSwitched{2},
      RoomPropertiesChanged{1, PropertyChanges{SampleTable(), {"x"}}},
      RoomFlagsChanged{false, true},
      PlayerPropertiesChanged{2, PropertyChanges{{}, {"s"}}},
      NicknameChanged{2, "B"},
      RpcRelay{3, "LoadMap", 1, 17.5, Pack({Value(18.5)})},
      InstantiateRelay{200001, "Avatar", Vector3{0, 1, 0}, Quaternion{1, 0, 0, 0}, 2, 3.0},
      DestroyRelay{200001},
      DestroyAllRelay{1},
      StreamBatch{4.5, {StreamRelayEntry{100001, 1, SampleArgs()}, StreamRelayEntry{200001, 2, Pack({})}}},
      Refusal{Reason::NotMaster, static_cast<std::uint8_t>(Op::SetRoomFlags), "only the master"},
      TimeReply{1.0, 2.0},
  };
}

TEST(MessageCodec, EveryMessageSurvivesARoundTripByteForByte) {
  for (const auto& m : ClientSamples()) {
    Bytes bytes = Encode(m);
    auto d = DecodeClientMessage(bytes);
    ASSERT_TRUE(d.ok()) << OpName(bytes[0]) << ": " << d.text;
    // Encoding the decoded message again compares its written fields in one go; the variant index
    // shows that the decoder chose the same type.
    EXPECT_EQ(d.message->index(), m.index());
    EXPECT_EQ(Encode(*d.message), bytes) << OpName(bytes[0]);
  }
  for (const auto& m : ServerSamples()) {
    Bytes bytes = Encode(m);
    auto d = DecodeServerMessage(bytes);
    ASSERT_TRUE(d.ok()) << OpName(bytes[0]) << ": " << d.text;
    EXPECT_EQ(d.message->index(), m.index());
    EXPECT_EQ(Encode(*d.message), bytes) << OpName(bytes[0]);
  }
}

// Comparing bytes cannot reveal a field that the encoder leaves out and the decoder fills with a
// default, because both encodings would agree. Here decoded fields are checked against the values
// that went in.
TEST(MessageCodec, DecodedValuesAreTheValuesThatWereSent) {
  auto d = DecodeClientMessage(Encode(RpcRequest{200001, "RPCPos", RpcKind::AllBuffered, SampleArgs()}));
  ASSERT_TRUE(d.ok());
  const auto& rpc = std::get<RpcRequest>(*d.message);
  EXPECT_EQ(rpc.view, 200001);
  EXPECT_EQ(rpc.kind, RpcKind::AllBuffered);
  ValueList args = Unpack(rpc.args);
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(args[2], Value(IntArray{1, -2, 300000}));
  EXPECT_EQ(args[4], Value("text"));

  auto j = DecodeServerMessage(Encode(ServerSamples()[5]));
  ASSERT_TRUE(j.ok());
  const auto& joined = std::get<JoinedRoom>(*j.message);
  EXPECT_EQ(joined.properties, SampleTable());
  EXPECT_TRUE(joined.players[1].inactive);
}

TEST(MessageCodec, EveryTruncationAndEveryExtraByteIsRefused) {
  for (const auto& m : ClientSamples()) {
    Bytes bytes = Encode(m);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      auto d = DecodeClientMessage(ByteSpan(bytes.data(), n));
      EXPECT_FALSE(d.ok()) << OpName(bytes[0]) << " cut to " << n << " bytes";
      EXPECT_FALSE(d.text.empty());
    }
    bytes.push_back(0);
    auto d = DecodeClientMessage(bytes);
    EXPECT_EQ(d.error, WireError::TrailingBytes) << OpName(bytes[0]);
  }
}

// Builds a message by hand so that one field can be made bad.
Bytes Raw(std::initializer_list<std::uint8_t> head, const WireWriter& tail = {}) {
  Bytes b(head);
  b.insert(b.end(), tail.bytes().begin(), tail.bytes().end());
  return b;
}

// Each case keeps what comes before the bad field valid. The decoder would otherwise stop earlier
// with another error and the intended check would not be reached.
TEST(MessageCodec, IllFormedFieldsAreRefusedWithTheirKindOfError) {
  auto op = [](Op o) { return static_cast<std::uint8_t>(o); };
  // A sound request for view 5, method "M" and kind 0 around the given argument bytes. The blob
  // carries its own length, so a bad value list leaves the outer message intact.
  auto rpcWithArgs = [&](Bytes args) {
    WireWriter w;
    w.U8(op(Op::RpcRequest));
    w.VarI32(5);
    w.Str("M");
    w.U8(0);
    w.Blob(args);
    return w.Take();
  };
  // The count is passed apart from the values, so a case can promise a different number than it
  // writes: count 1 with two values leaves a byte over and gives TrailingBytes.
  auto valueList = [](auto&& writeValues, std::uint32_t count) {
    WireWriter w;
    w.VarU32(count);
    writeValues(w);
    return w.Take();
  };
  // A list of one value: twelve tables, each holding the next under the key "k", with a bool in
  // the innermost. Apart from its depth it is well formed, so nothing else can cause the refusal.
  WireWriter deep;
  deep.VarU32(1);
  for (int i = 0; i < 12; ++i) {
    deep.U8(static_cast<std::uint8_t>(ValueKind::Table));
    deep.VarU32(1);
    deep.Str("k");
  }
  deep.U8(static_cast<std::uint8_t>(ValueKind::Bool));
  deep.U8(1);

  struct Case {
    const char* what;
    Bytes bytes;
    WireError error;
  };
  // Some of the bytes worked out: mask 3 is accepted in the bool case, and the 2 after it is
  // neither 0 nor 1. A 32-bit varint has at most five bytes of seven bits; four of them fill 28
  // bits, so the fifth may add four more, and 0x1F sets a fifth bit and overflows. The count 0xFF
  // 0x03 is 127 + 3 * 128 = 511 entries with no bytes behind it.
  const Case cases[] = {
      {"unknown code", Raw({0x3F}), WireError::UnknownMessage},
      {"bool byte 2", Raw({op(Op::SetRoomFlags), 3, 2, 1}), WireError::BadBool},
      {"flag mask above its range", Raw({op(Op::SetRoomFlags), 4, 1, 1}), WireError::BadField},
      {"rpc kind 3", Raw({op(Op::RpcRequest), 2, 1, 'M', 3, 1, 0}), WireError::BadField},
      {"varint of six bytes", Raw({op(Op::SetMaster), 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}),
       WireError::BadVarint},
      {"varint overflowing 32 bits", Raw({op(Op::SetMaster), 0xFF, 0xFF, 0xFF, 0xFF, 0x1F}),
       WireError::BadVarint},
      {"nickname over its limit",
       [&] {
         // One byte over the limit with its full text present, so the refusal comes from the limit
         // and not from missing bytes.
         WireWriter w;
         w.U8(op(Op::SetNickname));
         w.Str(std::string(kMaxNicknameBytes + 1, 'n'));
         return w.Take();
       }(),
       WireError::TooLong},
      {"string length beyond the message", Raw({op(Op::SetNickname), 40, 'a'}), WireError::Truncated},
      {"a count that cannot fit", Raw({op(Op::StreamUpdate), 0xFF, 0x03}), WireError::Truncated},
      {"unknown value kind", rpcWithArgs(valueList([](WireWriter& w) { w.U8(0x7F); }, 1)),
       WireError::BadKind},
      {"NaN float", rpcWithArgs(valueList([](WireWriter& w) {
         w.U8(static_cast<std::uint8_t>(ValueKind::Float));
         w.F32(std::numeric_limits<float>::quiet_NaN());
       }, 1)),
       WireError::BadField},
      {"infinite double", rpcWithArgs(valueList([](WireWriter& w) {
         w.U8(static_cast<std::uint8_t>(ValueKind::Double));
         w.F64(std::numeric_limits<double>::infinity());
       }, 1)),
       WireError::BadField},
      {"tables nested too deep", rpcWithArgs(deep.bytes()), WireError::TooDeep},
      {"table keys out of order", rpcWithArgs(valueList([](WireWriter& w) {
         // The same two entries with "a" before "b" would be valid. A fixed key order gives a
         // table one encoding, which comparing messages byte for byte depends on.
         w.U8(static_cast<std::uint8_t>(ValueKind::Table));
         w.VarU32(2);
         w.Str("b");
         w.U8(static_cast<std::uint8_t>(ValueKind::Bool));
         w.U8(1);
         w.Str("a");
         w.U8(static_cast<std::uint8_t>(ValueKind::Bool));
         w.U8(1);
       }, 1)),
       WireError::KeysNotAscending},
      {"a null inside a table", rpcWithArgs(valueList([](WireWriter& w) {
         w.U8(static_cast<std::uint8_t>(ValueKind::Table));
         w.VarU32(1);
         w.Str("a");
         w.U8(static_cast<std::uint8_t>(ValueKind::Null));
       }, 1)),
       WireError::BadKind},
      {"value list with bytes after its last value",
       rpcWithArgs(valueList([](WireWriter& w) { w.U8(0); w.U8(0); }, 1)), WireError::TrailingBytes},
      {"too many values", rpcWithArgs(valueList([](WireWriter& w) {
         // The kMaxListValues + 1 values are really there, one byte each, so the limit itself must
         // refuse the list. With fewer it could fail as truncated instead.
         for (std::uint32_t i = 0; i < kMaxListValues + 1; ++i) w.U8(0);
       }, kMaxListValues + 1)),
       WireError::TooLong},
      {"zero rotation",
       [&] {
         // Seven zeros are three floats of position and four of rotation. The origin is a fine
         // position, but a quaternion of length zero describes no rotation and cannot be
         // normalised.
         WireWriter w;
         w.U8(op(Op::InstantiateRequest));
         w.VarI32(100001);
         w.Str("A");
         for (int i = 0; i < 7; ++i) w.F32(0);
         return w.Take();
       }(),
       WireError::BadField},
      {"oversized", Bytes(kMaxClientMessageBytes + 1, op(Op::TimeRequest)), WireError::Oversized},
  };
  // The last case begins with a known code, so expecting Oversized also demands that the size is
  // judged before trailing bytes are.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = DecodeClientMessage(c.bytes);
    EXPECT_FALSE(d.ok());
    EXPECT_EQ(d.error, c.error) << d.text;
    EXPECT_FALSE(d.text.empty());
  }
}

TEST(MessageCodec, ADecoderDoesNotAllocateWhatACountOnlyPromises) {
  // A table claiming 256 entries in a handful of bytes fails before reserving room for them.
  WireWriter w;
  w.U8(static_cast<std::uint8_t>(Op::SetRoomProperties));
  // After the count come two bytes, the length and letter of "a", far too few for 256 entries.
  // Truncated rather than TooLong shows that 256 itself is an allowed count.
  w.VarU32(256);
  w.Str("a");
  auto d = DecodeClientMessage(w.bytes());
  EXPECT_EQ(d.error, WireError::Truncated);
}

TEST(MessageCodec, UnknownReasonCodesFromANewerPeerReadAsNone) {
  WireWriter w;
  w.U8(static_cast<std::uint8_t>(Op::Refusal));
  // A number with no known reason behind it. The message must still decode, because its text stays
  // useful even when the code means nothing here.
  w.VarU32(4999);
  w.U8(0);
  w.Str("future");
  auto d = DecodeServerMessage(w.bytes());
  ASSERT_TRUE(d.ok()) << d.text;
  EXPECT_EQ(std::get<Refusal>(*d.message).reason, Reason::None);
}

// What ENet puts before an unreliable message in its datagram: its protocol header (with the
// sent time) and the command's own header.
constexpr std::size_t kEnetUnreliableHeaderBytes = sizeof(ENetProtocolHeader) + sizeof(ENetProtocolSendUnreliable);
// Four bytes of protocol header plus eight of the send command. If these structs were laid out
// differently, the size budget below would be off, so compilation stops instead.
static_assert(kEnetUnreliableHeaderBytes == 12);

TEST(MessageCodec, ThirtyPlayersAvatarStreamBatchFitsOneDatagramWithAThirdToSpare) {
  // What each of 30 players gets per tick: the other 29 avatars' entries, as the game writes
  // them (position, yaw as an angle, three speeds, three flags), with large but possible
  // numbers, packed as the client packs them.
  StreamBatch batch{123456.789, {}};
  // Actor 1 stands for the receiver, so the loop runs over the other 29.
  for (std::int32_t actor = 2; actor <= 30; ++actor) {
    NetStream avatar(true);
    avatar.SendNext(Value(Vector3{-250.123f, 120.5f, 999.875f}));
    avatar.SendNextAngle(359.9f);
    avatar.SendNext(Value(Vector3{12.5f, 14.0f, -30.25f}));
    avatar.SendNext(Value(true));
    avatar.SendNext(Value(false));
    avatar.SendNext(Value(true));
    // The view number lies in the sending actor's own range, so the encoding can leave the sender
    // out and the decoder works it out again. The check at the end relies on that.
    batch.entries.push_back(
        StreamRelayEntry{actor * kViewsPerActor + 1, actor, PackCompact(avatar.values(), avatar.angles())});
  }
  const Bytes encoded = Encode(batch);
  // On the wire the datagram also carries ENet's protocol header and its unreliable-send
  // command header.
  const std::size_t onTheWire = encoded.size() + kEnetUnreliableHeaderBytes;
  RecordProperty("bytes", static_cast<int>(encoded.size()));
  RecordProperty("datagram_bytes", static_cast<int>(onTheWire));
  EXPECT_LE(onTheWire, kEnetDatagramBytes * 2 / 3) << onTheWire << " bytes with ENet's headers";
  auto decoded = DecodeServerMessage(encoded);
  ASSERT_TRUE(decoded.ok()) << decoded.text;
  const auto& entries = std::get<StreamBatch>(*decoded.message).entries;
  ASSERT_EQ(entries.size(), 29u);
  // The small size must not come from dropped or mixed-up entries: entry 0 has to be from actor 2
  // and entry 28 from actor 30.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].sender, static_cast<std::int32_t>(i) + 2) << "implied by the view";
  }
}


// A reusing decoder must give what a fresh decode gives, whatever the message it reuses held:
// a larger or smaller one of the same kind, or one left half-read by a refused message.
template <class Variant, class Fresh>
void ExpectReuseMatchesFresh(MessageDecoder<Variant>& decoder, const Bytes& bytes, Fresh fresh,
                             const char* what) {
  SCOPED_TRACE(what);
  auto expected = fresh(ByteSpan(bytes));
  // `decoder` is passed by reference and keeps its spare messages between calls, while `fresh`
  // starts from nothing. Error, text and op are compared as well, so a refusal must read the same
  // too.
  auto got = decoder.Decode(bytes);
  ASSERT_EQ(got.ok(), expected.ok()) << got.text;
  EXPECT_EQ(got.error, expected.error);
  EXPECT_EQ(got.text, expected.text);
  EXPECT_EQ(got.op, expected.op);
  if (!got.ok()) return;
  EXPECT_EQ(got.message->index(), expected.message->index());
  EXPECT_EQ(Encode(*got.message), Encode(*expected.message));
  // Hands the message back as storage for a later decode; without this, later calls would not read
  // over a finished message. It comes last because the move gives up the contents compared above.
  decoder.Recycle(std::move(*got.message));
}

TEST(MessageCodec, AReusingDecoderGivesWhatAFreshDecodeGivesWhateverItsSpareMessagesHeld) {
  ServerMessageDecoder server;
  ClientMessageDecoder client;
  // Every sample after a cut of itself (refused part-way, leaving a half-read spare) and after
  // every other sample of the list.
  for (const auto& m : ServerSamples()) {
    const Bytes bytes = Encode(m);
    // Starts at one byte so that the op code is present. Each cut is followed by the whole
    // message, which is then read over whatever the refused one left.
    for (std::size_t n = 1; n < bytes.size(); ++n) {
      ExpectReuseMatchesFresh(server, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)),
                              DecodeServerMessage, "cut");
      ExpectReuseMatchesFresh(server, bytes, DecodeServerMessage, OpName(bytes[0]).data());
    }
  }
  for (const auto& m : ClientSamples()) {
    const Bytes bytes = Encode(m);
    for (std::size_t n = 1; n < bytes.size(); ++n) {
      ExpectReuseMatchesFresh(client, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)),
                              DecodeClientMessage, "cut");
      ExpectReuseMatchesFresh(client, bytes, DecodeClientMessage, OpName(bytes[0]).data());
    }
  }

  // Messages of one kind that grow and shrink: lists, strings, tables and packed values read
  // over the storage of the one before.
  const PackedValues big = Pack({Value(std::string(300, 'x')), Value(IntArray(50, 7)), Value(1.5)});
  const PackedValues small = Pack({Value(true)});
  // The order matters, as each message is read over an earlier one of its kind. The batches go
  // from three entries to one, to none and back to two, so the first entry passes from big to
  // small to big. View 5 from sender 9 also brings in a sender that its view does not imply.
  const std::vector<std::pair<const char*, ServerMessage>> sequence = {
      {"batch of three", StreamBatch{1.0, {StreamRelayEntry{100001, 1, big}, StreamRelayEntry{5, 9, small},
                                           StreamRelayEntry{200001, 2, big}}}},
      {"batch of one", StreamBatch{2.0, {StreamRelayEntry{300001, 3, small}}}},
      {"empty batch", StreamBatch{3.0, {}}},
      {"batch of two", StreamBatch{4.0, {StreamRelayEntry{7, 4, big}, StreamRelayEntry{400001, 4, Pack({})}}}},
      {"long rpc", RpcRelay{3, std::string(100, 'm'), 1, 17.5, big}},
      {"short rpc", RpcRelay{4, "M", 2, 18.5, small}},
      {"room of two", JoinedRoom{"a long room name of some length", true, true, 30, SampleTable(), 2, 1,
                                 {PlayerInfo{1, "first", false, SampleTable()}, PlayerInfo{2, "b", true, {}}}, 5.0}},
      {"room of one", JoinedRoom{"r", false, true, 4, {}, 1, 1, {PlayerInfo{1, "x", false, {}}}, 6.0, 99}},
      {"changes", PlayerPropertiesChanged{2, PropertyChanges{SampleTable(), {"a", "b", "c"}}}},
      {"fewer changes", PlayerPropertiesChanged{3, PropertyChanges{{}, {"z"}}}},
  };
  for (const auto& [what, m] : sequence) ExpectReuseMatchesFresh(server, Encode(m), DecodeServerMessage, what);
  // Shrinks from two entries to one and grows back, with big and small swapped in the last update,
  // so each position is also refilled with a different size.
  const std::vector<std::pair<const char*, ClientMessage>> requests = {
      {"update of two", StreamUpdate{{StreamEntry{100001, big}, StreamEntry{100002, small}}}},
      {"update of one", StreamUpdate{{StreamEntry{100003, small}}}},
      {"update of two again", StreamUpdate{{StreamEntry{100004, small}, StreamEntry{100005, big}}}},
  };
  for (const auto& [what, m] : requests) ExpectReuseMatchesFresh(client, Encode(m), DecodeClientMessage, what);
}

}  // namespace
}  // namespace scramble::net
