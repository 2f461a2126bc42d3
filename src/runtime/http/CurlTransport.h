#pragma once
// HTTP over the network on libcurl's multi interface. Transfers advance without blocking each
// time the service collects (once a frame, in the delivery phase): the resolver is
// asynchronous and every socket call is non-blocking, so a slow or silent server never holds
// up the frame. Only http and https are spoken, redirects are not followed, and an answer
// larger than `maxAnswerBytes` breaks the transfer off as a network error. Every transfer has
// the connect and total time-outs of its call (a time-out is a network error) and checks HTTPS
// servers against the call's certificate file when it names one.

#include "runtime/http/HttpTransport.h"

#include <cstddef>
#include <memory>
#include <unordered_map>

namespace scramble {

class CurlTransport final : public HttpTransport {
 public:
  static constexpr std::size_t kDefaultMaxAnswerBytes = 1 << 20;

  explicit CurlTransport(std::size_t maxAnswerBytes = kDefaultMaxAnswerBytes);
  ~CurlTransport() override;

  void Start(HttpCall call) override;
  void Cancel(std::uint64_t id) override;
  void Collect(std::vector<HttpOutcome>& done) override;
  std::size_t inFlight() const override { return transfers_.size(); }

  struct Transfer;

 private:
  void* multi_;
  std::size_t maxAnswerBytes_;
  std::unordered_map<std::uint64_t, std::unique_ptr<Transfer>> transfers_;
};

}  // namespace scramble
