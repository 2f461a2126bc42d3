/*
 * Keeps the numbering, byte total and queue in step as messages are added, confirmed or dropped.
 */
#include "net/wire/ReliableBacklog.h"

namespace scramble::net {

void ReliableBacklog::Sent(Message message) {
  ++sent_;
  bytes_ += message->size();
  kept_.push_back(std::move(message));
  // A message larger than `maxBytes_` drops everything, itself included.
  while (!kept_.empty() && (kept_.size() > maxMessages_ || bytes_ > maxBytes_)) {
    bytes_ -= kept_.front()->size();
    kept_.pop_front();
    ++first_;
  }
}

void ReliableBacklog::Confirmed(std::uint32_t received) {
  if (received > sent_) received = sent_;  // a confirmation of more than was sent is read as all
  while (first_ <= received && !kept_.empty()) {
    bytes_ -= kept_.front()->size();
    kept_.pop_front();
    ++first_;
  }
  if (first_ <= received) first_ = received + 1;
}

// `sent_` stays, so numbering goes on: after 5 sent messages the next is number 6.
void ReliableBacklog::Clear() {
  kept_.clear();
  bytes_ = 0;
  first_ = sent_ + 1;
}

}  // namespace scramble::net
