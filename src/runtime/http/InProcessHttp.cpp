/*
 * Keeps unanswered calls in a map ordered by due time, then send order, so the first entry is the
 * next to answer. Prepare and Collect both take due calls from its front; Prepare parks the
 * outcomes in prepared_, while Collect hands those over first and then answers what has fallen due
 * since.
 */
#include "runtime/http/InProcessHttp.h"

#include <utility>

namespace scramble {

InProcessHttp::InProcessHttp(Handler handler, Clock clock, InProcessHttpSettings settings)
    : handler_(std::move(handler)), clock_(std::move(clock)), settings_(settings),
      state_(settings.seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

double InProcessHttp::NextDelay() {
  if (settings_.jitter <= 0) return settings_.latency;
  // splitmix64: the same sequence on every platform.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 53 bits fit a double exactly and give a value from 0 up to but not including 1. With
  // latency 0.05, jitter 0.1 and unit 0.5 the delay is 0.10 seconds.
  const double unit = static_cast<double>(z >> 11) / static_cast<double>(1ull << 53);
  return settings_.latency + settings_.jitter * unit;
}

void InProcessHttp::Start(HttpCall call) {
  const double due = clock_() + NextDelay();
  pending_.emplace(std::make_tuple(due, sendOrder_++), std::move(call));
}

void InProcessHttp::Cancel(std::uint64_t id) {
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->second.id == id) {
      pending_.erase(it);
      return;
    }
  }
  // Not pending, so the handler may already have answered it; dropping the pair keeps it out of
  // both done and handled_.
  std::erase_if(prepared_, [id](const auto& p) { return p.first.id == id; });
}

HttpOutcome InProcessHttp::Answer(const HttpCall& call) {
  HttpOutcome o = handler_ ? handler_(call) : HttpOutcome{0, true, 0, "", "no handler"};
  o.id = call.id;
  if (!o.networkError && o.status >= 400 && o.error.empty()) o.error = "HTTP/1.1 " + std::to_string(o.status);
  return o;
}

void InProcessHttp::Prepare(double now) {
  // The 1e-9 absorbs rounding in the clock: a call due at 0.15 is answered when it reads
  // 0.1499999999.
  while (!pending_.empty() && std::get<0>(pending_.begin()->first) <= now + 1e-9) {
    HttpCall call = std::move(pending_.begin()->second);
    pending_.erase(pending_.begin());
    HttpOutcome o = Answer(call);
    prepared_.emplace_back(std::move(call), std::move(o));
  }
}

void InProcessHttp::Collect(std::vector<HttpOutcome>& done) {
  // Prepared answers fell due first: they came before anything still pending.
  for (auto& [call, outcome] : prepared_) {
    handled_.push_back(std::move(call));
    done.push_back(std::move(outcome));
  }
  prepared_.clear();
  const double now = clock_();
  while (!pending_.empty() && std::get<0>(pending_.begin()->first) <= now + 1e-9) {
    HttpCall call = std::move(pending_.begin()->second);
    pending_.erase(pending_.begin());
    done.push_back(Answer(call));
    handled_.push_back(std::move(call));
  }
}

}  // namespace scramble
