#pragma once
/// `ClientInbox`: what the room client has to deliver, in arrival order, and the level-load
/// hold.
///
/// Everything the server sends is decoded as it arrives and queued here, together with the end
/// of the connection and the notifications that follow this peer's own requests, so the world
/// gets them in one order in its delivery phase. A level load holds the queue from the call
/// until the new scene has been built; the new scene's receivers then get what was held.

#include "net/wire/MessageCodec.h"
#include "net/wire/Reason.h"
#include "platform/engine.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string_view>
#include <utility>
#include <variant>

namespace scramble::net {

class ClientInbox {
 public:
  /// The transport ended the connection (or the client gave up on it).
  struct TransportClosed {
    Reason reason;
  };
  /// Something this peer's own request causes, delivered in order with what arrived.
  using Notice = std::function<void()>;
  using Incoming = std::variant<ServerMessage, TransportClosed, Notice>;

  /// Stream batches kept while held: stream state goes stale at once, so a hold longer than
  /// this many ticks keeps the first ones and drops the later ones.
  static constexpr std::size_t kHeldStreamBatches = 64;

  explicit ClientInbox(World& world) : world_(world) {}

  /// Decodes what arrived. A delivered message lends its storage to the next one of its kind
  /// (`MessageDecoder`), so that the steady stream traffic is read without allocating.
  Decoded<ServerMessage> Decode(ByteSpan bytes) { return decoder_.Decode(bytes); }
  /// Hands back a decoded message that is not queued (a clock reply).
  void Recycle(ServerMessage&& message) { decoder_.Recycle(std::move(message)); }

  void Push(ServerMessage message);
  void PushClosed(Reason reason) { pending_.emplace_back(TransportClosed{reason}); }
  void Queue(Notice notice) { pending_.emplace_back(std::move(notice)); }
  /// Drops everything queued: it belonged to a connection that has ended.
  void Clear() { pending_.clear(); }

  /// Loads `sceneName` and holds the queue until it has been built. An unknown scene is refused
  /// (and logged) by the engine and holds nothing: the hold would never end.
  void LoadLevel(std::string_view sceneName);
  /// The new scene is built: the hold ends.
  void OnSceneLoaded() { held_ = false; }
  bool holding() const { return held_; }

  /// Hands what is queued to `deliver`, oldest first, until the queue is empty or a delivery
  /// starts a hold.
  template <class Deliver>
  void Drain(Deliver&& deliver) {
    while (!held_ && !pending_.empty()) {
      Incoming in = std::move(pending_.front());
      pending_.pop_front();
      deliver(in);
      if (auto* m = std::get_if<ServerMessage>(&in)) decoder_.Recycle(std::move(*m));
    }
  }

 private:
  World& world_;
  bool held_ = false;
  std::deque<Incoming> pending_;
  ServerMessageDecoder decoder_;
};

}  // namespace scramble::net
