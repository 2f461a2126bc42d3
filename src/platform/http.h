#pragma once
/// The HTTP client: POST of a url-encoded form, the answer's body as text, and the transport
/// and HTTP error flags with an error text.
///
///   Routine OnGetHighScores() {
///     WWWForm form;
///     form.AddField("action", "get");
///     auto request = HttpRequest::Post(m_WebsiteUrl + "core.php", form);
///     co_await request->SendWebRequest();
///     if (request->isNetworkError() || request->isHttpError()) ... request->error() ...
///     else ... request->text() ...
///   }
///
/// A request belongs to the current world. Sending never blocks the frame: the transfer runs in
/// the background of the engine, and its completion is delivered in the delivery phase of a
/// later frame (never the frame that sent it), on the world's thread, with the world current;
/// the awaiting routine resumes right there. Completions of several requests arrive in the
/// order the transfers finished.
///
/// Ending the routine that awaits a request (its component destroyed, StopAllCoroutines, the
/// object deactivated) destroys the request with the routine's frame: the transfer is aborted
/// and its answer is dropped. The same happens when a request object is destroyed before its
/// answer arrives.

#include "platform/engine/Routine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scramble {

/// A url-encoded form (application/x-www-form-urlencoded, UTF-8): fields in the order added.
class WWWForm {
 public:
  void AddField(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
  }
  /// Integers are sent as decimal text.
  void AddField(std::string name, int value) { AddField(std::move(name), std::to_string(value)); }
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }
  /// The encoded body: name=value pairs joined by "&"; letters, digits and "-._~" stay as they
  /// are, a space becomes "+", every other byte "%XX".
  std::string Encode() const;

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

namespace detail {
/// Whoever carries a transfer (the world's HTTP service): told when a request is destroyed
/// before its answer came.
class HttpTransferOwner {
 public:
  virtual void Abort(std::uint64_t id) = 0;

 protected:
  ~HttpTransferOwner() = default;
};

/// The shared state of one transfer: the request object and the world's HTTP service both
/// hold it. Only the runtime writes it.
struct HttpTransfer {
  std::uint64_t id = 0;
  std::string url;
  std::string body;
  bool sent = false;
  bool done = false;
  bool networkError = false;
  long responseCode = 0;
  std::string text;
  std::string error;
  HttpTransferOwner* owner = nullptr;  ///< set while the transfer is in flight
  RoutinePtr waiter;  ///< the routine that awaits the answer
  std::uint32_t waiterTicket = 0;
};
}  // namespace detail

/// One POST request. Made by `Post`, sent by awaiting `SendWebRequest()` inside a routine.
class HttpRequest {
 public:
  /// A request of `form` to `url` (not sent yet).
  static std::unique_ptr<HttpRequest> Post(std::string url, const WWWForm& form);
  explicit HttpRequest(std::shared_ptr<detail::HttpTransfer> transfer) : transfer_(std::move(transfer)) {}
  /// Aborts the transfer if it has not completed: its answer is dropped.
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  struct Awaiter {
    HttpRequest* request;
    bool await_ready() const noexcept { return request->transfer_->done; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
      request->Wait(h.promise().state);
    }
    void await_resume() const noexcept {}
  };
  /// Sends the request (once; later calls only wait) and waits for its completion.
  Awaiter SendWebRequest() {
    Send();
    return Awaiter{this};
  }
  /// Sends the request without waiting; `isDone()` tells when the answer is in.
  void Send();

  const std::string& url() const { return transfer_->url; }
  bool isDone() const { return transfer_->done; }
  /// The server could not be reached or the transfer broke off.
  bool isNetworkError() const { return transfer_->done && transfer_->networkError; }
  /// The server answered with a status of 400 or more.
  bool isHttpError() const { return transfer_->done && !transfer_->networkError && transfer_->responseCode >= 400; }
  /// The HTTP status; 0 when no answer came.
  long responseCode() const { return transfer_->responseCode; }
  /// The answer's body ("" when none arrived).
  const std::string& text() const { return transfer_->text; }
  /// What went wrong ("" on success).
  const std::string& error() const { return transfer_->error; }

 private:
  void Wait(detail::RoutineState* routine);
  std::shared_ptr<detail::HttpTransfer> transfer_;
};

}  // namespace scramble
