/*
 * Connects the requests of game code to the transport that carries them and wakes the routine
 * waiting on each. Send hands a request's shared transfer to Start, which numbers it and files it
 * in `open_`; OnDeliver collects the outcomes, fills in the transfers and resumes their waiters. A
 * transfer has an owner only while it is open, so every path that takes it out of `open_` clears
 * the pointer, and a request destroyed later does not call back into the service.
 */
#include "runtime/http/HttpService.h"

#include "platform/deployment.h"
#include "runtime/http/CurlTransport.h"

namespace scramble {

HttpService::HttpService(World&) {}

HttpService::~HttpService() {
  for (auto& [id, t] : open_) {
    // Cleared before the waiter: if dropping the waiter destroys the routine and this request with
    // it, the request's destructor must not erase from `open_` during the loop.
    t->owner = nullptr;
    t->waiter = {};
  }
  open_.clear();
}

void HttpService::SetTransport(std::unique_ptr<HttpTransport> transport) {
  for (auto& [id, t] : open_) {
    if (transport_) transport_->Cancel(id);
    t->owner = nullptr;
    t->waiter = {};
  }
  open_.clear();
  transport_ = std::move(transport);
}

HttpTransport& HttpService::transport() {
  // Made on first use, so a transport set beforehand keeps libcurl out altogether.
  if (!transport_) transport_ = std::make_unique<CurlTransport>();
  return *transport_;
}

void HttpService::Start(const std::shared_ptr<detail::HttpTransfer>& transfer) {
  // Ids are not reused, so a late outcome cannot match a newer request.
  transfer->id = nextId_++;
  transfer->sent = true;
  transfer->owner = this;
  open_[transfer->id] = transfer;
  // The time-outs and certificates of the deployment this world plays in.
  const Deployment::Http& settings = Deployment::Current().http;
  transport().Start(HttpCall{transfer->id, transfer->url, transfer->body, settings.connectTimeoutSeconds,
                             settings.totalTimeoutSeconds, settings.caFile});
}

void HttpService::Abort(std::uint64_t id) {
  auto it = open_.find(id);
  if (it == open_.end()) return;
  it->second->owner = nullptr;
  it->second->waiter = {};
  open_.erase(it);
  if (transport_) transport_->Cancel(id);
}

// Keeps transfers moving but throws their results away and resumes no routine. With three open and
// one finished it returns 2; 0 means nothing is left to wait for.
std::size_t HttpService::AdvanceWhileClosing() {
  if (!transport_ || open_.empty()) return 0;
  std::vector<HttpOutcome> done;
  transport_->Collect(done);
  for (const HttpOutcome& o : done) {
    auto it = open_.find(o.id);
    if (it == open_.end()) continue;
    it->second->owner = nullptr;
    it->second->waiter = {};
    open_.erase(it);
  }
  return open_.size();
}

void HttpService::OnDeliver() {
  if (!transport_ || open_.empty()) return;
  // Collected once: a request sent while an answer is handled completes in a later frame.
  std::vector<HttpOutcome> done;
  transport_->Collect(done);
  for (HttpOutcome& o : done) {
    auto it = open_.find(o.id);
    // A routine resumed earlier in this loop may have aborted this request.
    if (it == open_.end()) continue;
    std::shared_ptr<detail::HttpTransfer> t = std::move(it->second);
    // Erased before the routine resumes, since it may send or drop requests and so change `open_`;
    // `t` keeps the transfer alive meanwhile.
    open_.erase(it);
    t->done = true;
    t->owner = nullptr;
    t->networkError = o.networkError;
    t->responseCode = o.status;
    t->text = std::move(o.body);
    t->error = std::move(o.error);
    detail::RoutinePtr waiter = std::exchange(t->waiter, {});
    // A different ticket means the routine has moved on to another wait, which this answer must
    // not end.
    if (waiter && !waiter->done && !waiter->cancelled && waiter->waitTicket == t->waiterTicket) {
      detail::ResumeRoutine(waiter.get());
    }
  }
}

// --- the platform side ------------------------------------------------------------------------

std::string WWWForm::Encode() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  auto put = [&](std::string_view text) {
    for (unsigned char c : text) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '.' || c == '_' || c == '~') {
        out.push_back(static_cast<char>(c));
      } else if (c == ' ') {
        out.push_back('+');
      } else {
        // Works byte by byte: '&' is 0x26 and becomes "%26", so "a b&c" is sent as "a+b%26c".
        out.push_back('%');
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
      }
    }
  };
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (i) out.push_back('&');
    put(fields_[i].first);
    out.push_back('=');
    put(fields_[i].second);
  }
  return out;
}

std::unique_ptr<HttpRequest> HttpRequest::Post(std::string url, const WWWForm& form) {
  auto t = std::make_shared<detail::HttpTransfer>();
  t->url = std::move(url);
  t->body = form.Encode();
  return std::make_unique<HttpRequest>(std::move(t));
}

HttpRequest::~HttpRequest() {
  if (transfer_->owner) transfer_->owner->Abort(transfer_->id);
}

void HttpRequest::Send() {
  if (transfer_->sent) return;
  HttpService::Of(World::Current()).Start(transfer_);
}

void HttpRequest::Wait(detail::RoutineState* routine) {
  // The routine waits like one that awaits an inner routine: nothing in the scheduler resumes
  // it; the HTTP service does, with the ticket of this wait.
  detail::ScheduleWait(routine, detail::WaitKind::Child, 0, {});
  // There is room for one waiter, and only a transfer still open will resume it. The ticket is
  // read after ScheduleWait so that it belongs to this wait.
  transfer_->waiter = detail::RoutinePtr(routine);
  transfer_->waiterTicket = routine->waitTicket;
}

void HttpService::BeforeFrame(double realTime) {
  if (transport_) transport_->Prepare(realTime);
}

}  // namespace scramble
