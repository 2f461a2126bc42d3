#include "net/wire/MessageCodec.h"

#include <cmath>
#include <utility>

namespace scramble::net {

namespace {

bool Finite(float v) { return std::isfinite(v); }

template <class Variant>
using Spares = std::array<std::optional<Variant>, std::variant_size_v<Variant>>;

/// Decodes the alternative whose code is `op` into `out`, over the spare of its kind when there
/// is one; false when no alternative has that code.
template <class Variant, std::size_t I = 0>
bool DecodeAlternative(std::uint8_t op, WireReader& r, std::optional<Variant>& out, Spares<Variant>* spares) {
  if constexpr (I == std::variant_size_v<Variant>) {
    return false;
  } else {
    using M = std::variant_alternative_t<I, Variant>;
    if (static_cast<std::uint8_t>(M::kOp) != op) return DecodeAlternative<Variant, I + 1>(op, r, out, spares);
    if (spares && (*spares)[I]) {
      out = std::move((*spares)[I]);
      (*spares)[I].reset();
    } else {
      out.emplace(std::in_place_index<I>);
    }
    DecodeArchive a(r);
    M::Fields(a, std::get<I>(*out));
    return true;
  }
}

template <class Variant>
Decoded<Variant> DecodeAny(ByteSpan bytes, std::uint32_t maxBytes, Spares<Variant>* spares) {
  Decoded<Variant> result;
  WireReader r(bytes);
  if (bytes.size() > maxBytes) {
    result.error = WireError::Oversized;
    result.text = std::to_string(bytes.size()) + " bytes, limit " + std::to_string(maxBytes);
    result.op = bytes.empty() ? 0 : bytes[0];
    return result;
  }
  result.op = r.U8();
  if (!r.ok()) {
    result.error = r.error();
    result.text = "empty message";
    return result;
  }
  std::optional<Variant> message;
  if (!DecodeAlternative<Variant>(result.op, r, message, spares)) {
    result.error = WireError::UnknownMessage;
    result.text = "message code " + std::to_string(result.op);
    return result;
  }
  r.ExpectEnd();
  if (!r.ok()) {
    result.error = r.error();
    result.text = std::string(OpName(result.op)) + ": " + r.errorText();
    // What was read so far is of no use, but its storage is.
    if (spares) (*spares)[message->index()] = std::move(message);
    return result;
  }
  result.message = std::move(message);
  return result;
}

}  // namespace

// ---- archives -----------------------------------------------------------------------------

void EncodeArchive::Vec(const Vector3& v) {
  w_.F32(v.x);
  w_.F32(v.y);
  w_.F32(v.z);
}

void EncodeArchive::Quat(const Quaternion& v) {
  w_.F32(v.x);
  w_.F32(v.y);
  w_.F32(v.z);
  w_.F32(v.w);
}

void EncodeArchive::Tbl(const Table& t) { WriteTable(w_, t); }

void EncodeArchive::Keys(const std::vector<std::string>& keys) {
  w_.VarU32(static_cast<std::uint32_t>(keys.size()));
  for (const auto& k : keys) w_.Str(k);
}

void DecodeArchive::U8(std::uint8_t& v, std::uint8_t max) {
  v = r_.U8();
  if (v > max) r_.Fail(WireError::BadField, "byte " + std::to_string(v) + " above " + std::to_string(max));
}

void DecodeArchive::F64(double& v) {
  v = r_.F64();
  if (!std::isfinite(v)) r_.Fail(WireError::BadField, "non-finite double");
}

void DecodeArchive::Vec(Vector3& v) {
  v.x = r_.F32();
  v.y = r_.F32();
  v.z = r_.F32();
  if (!Finite(v.x) || !Finite(v.y) || !Finite(v.z)) r_.Fail(WireError::BadField, "non-finite vector");
}

void DecodeArchive::Quat(Quaternion& v) {
  v.x = r_.F32();
  v.y = r_.F32();
  v.z = r_.F32();
  v.w = r_.F32();
  if (!Finite(v.x) || !Finite(v.y) || !Finite(v.z) || !Finite(v.w)) {
    r_.Fail(WireError::BadField, "non-finite rotation");
    return;
  }
  // A rotation that cannot be normalised would turn every transform under it into NaN.
  float lengthSquared = v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w;
  if (r_.ok() && !(lengthSquared > 1e-6f)) r_.Fail(WireError::BadField, "zero-length rotation");
}

void DecodeArchive::Keys(std::vector<std::string>& keys) {
  std::uint32_t n = r_.Count(kMaxRemovedKeys);
  keys.clear();
  keys.reserve(n);
  for (std::uint32_t i = 0; i < n && r_.ok(); ++i) {
    std::string key = r_.Str(kMaxKeyBytes);
    if (key.empty() && r_.ok()) r_.Fail(WireError::BadField, "empty property key");
    keys.push_back(std::move(key));
  }
}

void DecodeArchive::Kind(RpcKind& k) {
  std::uint8_t b = r_.U8();
  if (b >= kRpcKindCount) r_.Fail(WireError::BadField, "rpc kind " + std::to_string(b));
  k = static_cast<RpcKind>(b < kRpcKindCount ? b : 0);
}

void DecodeArchive::Why(Reason& reason) {
  std::uint32_t code = r_.VarU32();
  if (code > 0xFFFF) r_.Fail(WireError::BadField, "reason code " + std::to_string(code));
  // A code this build does not know (a newer peer) reads as None rather than failing.
  reason = ReasonFromCode(code);
}

void DecodeArchive::Packed(PackedValues& p, std::uint32_t maxBytes) {
  ByteSpan b = r_.Blob(maxBytes);
  if (!r_.ok()) return;
  if (!ValidateValueList(b, r_)) return;
  p.bytes.assign(b.begin(), b.end());
}

// ---- whole messages -----------------------------------------------------------------------

Bytes Encode(const ClientMessage& message) {
  return std::visit([](const auto& m) { return Encode(m); }, message);
}

Bytes Encode(const ServerMessage& message) {
  return std::visit([](const auto& m) { return Encode(m); }, message);
}

Decoded<ClientMessage> DecodeClientMessage(ByteSpan bytes) {
  return DecodeAny<ClientMessage>(bytes, kMaxClientMessageBytes, nullptr);
}

Decoded<ServerMessage> DecodeServerMessage(ByteSpan bytes) {
  return DecodeAny<ServerMessage>(bytes, kMaxServerMessageBytes, nullptr);
}

template <>
Decoded<ClientMessage> MessageDecoder<ClientMessage>::Decode(ByteSpan bytes) {
  return DecodeAny<ClientMessage>(bytes, kMaxClientMessageBytes, &spare_);
}

template <>
Decoded<ServerMessage> MessageDecoder<ServerMessage>::Decode(ByteSpan bytes) {
  return DecodeAny<ServerMessage>(bytes, kMaxServerMessageBytes, &spare_);
}

std::string_view OpName(std::uint8_t op) {
  switch (static_cast<Op>(op)) {
    case Op::Hello: return "Hello";
    case Op::JoinLobby: return "JoinLobby";
    case Op::JoinRandom: return "JoinRandom";
    case Op::CreateRoom: return "CreateRoom";
    case Op::LeaveRoom: return "LeaveRoom";
    case Op::SetPlayerProperties: return "SetPlayerProperties";
    case Op::SetRoomProperties: return "SetRoomProperties";
    case Op::SetRoomFlags: return "SetRoomFlags";
    case Op::SetNickname: return "SetNickname";
    case Op::SetMaster: return "SetMaster";
    case Op::RpcRequest: return "RpcRequest";
    case Op::InstantiateRequest: return "InstantiateRequest";
    case Op::DestroyRequest: return "DestroyRequest";
    case Op::DestroyAllRequest: return "DestroyAllRequest";
    case Op::StreamUpdate: return "StreamUpdate";
    case Op::TimeRequest: return "TimeRequest";
    case Op::KeepAlive: return "KeepAlive";
    case Op::ListRooms: return "ListRooms";
    case Op::JoinRoom: return "JoinRoom";
    case Op::Welcome: return "Welcome";
    case Op::JoinedLobby: return "JoinedLobby";
    case Op::JoinRandomFailed: return "JoinRandomFailed";
    case Op::RoomCreated: return "RoomCreated";
    case Op::CreateRoomFailed: return "CreateRoomFailed";
    case Op::JoinedRoom: return "JoinedRoom";
    case Op::LeftRoom: return "LeftRoom";
    case Op::PlayerEntered: return "PlayerEntered";
    case Op::PlayerLeft: return "PlayerLeft";
    case Op::PlayerInactive: return "PlayerInactive";
    case Op::MasterSwitched: return "MasterSwitched";
    case Op::RoomPropertiesChanged: return "RoomPropertiesChanged";
    case Op::RoomFlagsChanged: return "RoomFlagsChanged";
    case Op::PlayerPropertiesChanged: return "PlayerPropertiesChanged";
    case Op::NicknameChanged: return "NicknameChanged";
    case Op::RpcRelay: return "RpcRelay";
    case Op::InstantiateRelay: return "InstantiateRelay";
    case Op::DestroyRelay: return "DestroyRelay";
    case Op::DestroyAllRelay: return "DestroyAllRelay";
    case Op::StreamBatch: return "StreamBatch";
    case Op::Refusal: return "Refusal";
    case Op::TimeReply: return "TimeReply";
    case Op::KeepAliveReply: return "KeepAliveReply";
    case Op::Redirect: return "Redirect";
    case Op::RoomList: return "RoomList";
    case Op::JoinRoomFailed: return "JoinRoomFailed";
  }
  return "unknown";
}

}  // namespace scramble::net
