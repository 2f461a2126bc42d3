#pragma once
// What carries a world's HTTP requests: libcurl over the network, or a handler in the same
// process (tests, the simulation). The HTTP service hands each transfer to its transport and
// collects the finished ones in its delivery phase.

#include <cstdint>
#include <string>
#include <vector>

namespace scramble {

struct HttpCall {
  std::uint64_t id = 0;
  std::string url;
  std::string body;         ///< application/x-www-form-urlencoded
  double connectTimeout = 5;  ///< seconds to make the connection, else a network error
  double totalTimeout = 15;   ///< seconds for the whole transfer, else a network error
  std::string caFile;         ///< certificates for HTTPS; "" for the system's
};

struct HttpOutcome {
  std::uint64_t id = 0;
  bool networkError = false;  ///< no answer: connection failed, broke off, too large
  long status = 0;            ///< the HTTP status; 0 with a network error
  std::string body;
  std::string error;          ///< "" when the server answered below 400
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  /// Starts a transfer. Never blocks, never completes inside the call.
  virtual void Start(HttpCall call) = 0;
  /// Forgets a transfer that has not finished; its outcome is never reported.
  virtual void Cancel(std::uint64_t id) = 0;
  /// Moves the transfers that have finished by now to `done`, in the order they finished.
  virtual void Collect(std::vector<HttpOutcome>& done) = 0;
  /// Transfers started and not yet collected or cancelled.
  virtual std::size_t inFlight() const = 0;
  /// Before a frame whose clock will read `now`, on the driver's thread: a transport that
  /// answers from something shared by several worlds works out the answers due by then.
  virtual void Prepare(double /*now*/) {}
};

}  // namespace scramble
