#pragma once
/// `ReliableBacklog`: the reliable messages one end of a connection has sent, numbered from 1
/// and kept until the other end confirms them, so that a peer that comes back over a new
/// connection gets the ones it never had, in order and once each.
///
/// Bounded: past `maxMessages` or `maxBytes` the oldest are forgotten, and a peer that had not
/// got them can no longer be caught up (`Covers` says so).

#include "net/wire/Wire.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

namespace scramble::net {

class ReliableBacklog {
 public:
  using Message = std::shared_ptr<const Bytes>;

  ReliableBacklog(std::size_t maxMessages = 2048, std::size_t maxBytes = 1024 * 1024)
      : maxMessages_(maxMessages), maxBytes_(maxBytes) {}

  /// One more message sent (number `sent()` from now on), kept.
  void Sent(Message message);
  /// The other end had the first `received` messages: they are forgotten.
  void Confirmed(std::uint32_t received);
  /// Messages sent so far.
  std::uint32_t sent() const { return sent_; }
  /// Whether a peer that had the first `received` messages can be given every later one.
  bool Covers(std::uint32_t received) const { return received <= sent_ && received + 1 >= first_; }
  /// Calls `f(const Bytes&)` on every kept message after the first `received`, oldest first.
  template <class F>
  void ForEachAfter(std::uint32_t received, F&& f) const {
    for (std::size_t i = received + 1 > first_ ? received + 1 - first_ : 0; i < kept_.size(); ++i) f(*kept_[i]);
  }
  std::size_t keptBytes() const { return bytes_; }
  std::size_t keptMessages() const { return kept_.size(); }
  void Clear();

 private:
  std::size_t maxMessages_;
  std::size_t maxBytes_;
  std::deque<Message> kept_;  // messages number first_ .. sent_
  std::uint32_t first_ = 1;
  std::uint32_t sent_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace scramble::net
