#pragma once
// HTTP answered by a handler in the same process: tests and the simulation reach a server core
// without a socket. Each transfer completes at a time on the world's clock: its send time plus
// a latency (fixed, plus a jitter drawn from the transport's own generator, so the game's random
// numbers are untouched). The handler runs when the transfer completes, and transfers that
// complete at the same moment are handled in the order they were sent, so a run is the same for
// the same seed.

#include "runtime/http/HttpTransport.h"

#include <cstdint>
#include <functional>
#include <map>
#include <tuple>

namespace scramble {

struct InProcessHttpSettings {
  double latency = 0.05;  ///< seconds from send to completion
  double jitter = 0;      ///< up to this much more, uniformly
  std::uint64_t seed = 1;
};

class InProcessHttp final : public HttpTransport {
 public:
  /// Answers a call: status and body (or a network error).
  using Handler = std::function<HttpOutcome(const HttpCall&)>;
  using Clock = std::function<double()>;

  InProcessHttp(Handler handler, Clock clock, InProcessHttpSettings settings = {});

  void Start(HttpCall call) override;
  void Cancel(std::uint64_t id) override;
  void Collect(std::vector<HttpOutcome>& done) override;
  std::size_t inFlight() const override { return pending_.size() + prepared_.size(); }
  /// Asks the handler for the answers due by `now` (in the order they fall due); Collect hands
  /// them out first. Worlds stepped side by side that share a handler call it between frames.
  void Prepare(double now) override;

  /// The calls the handler has answered, in order (for tests).
  const std::vector<HttpCall>& handled() const { return handled_; }

 private:
  double NextDelay();

  Handler handler_;
  Clock clock_;
  InProcessHttpSettings settings_;
  std::uint64_t state_;
  // (due time, send order) -> call
  std::map<std::tuple<double, std::uint64_t>, HttpCall> pending_;
  std::vector<std::pair<HttpCall, HttpOutcome>> prepared_;  // answered, not yet collected
  HttpOutcome Answer(const HttpCall& call);
  std::uint64_t sendOrder_ = 0;
  std::vector<HttpCall> handled_;
};

}  // namespace scramble
