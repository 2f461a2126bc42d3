/*
 * Carries form POSTs on one libcurl multi handle and turns each ending into an HttpOutcome. Start
 * builds an easy handle and files its Transfer under the call's id; the request makes no progress
 * until Collect drives the sockets, takes finished transfers out of the map and reports them.
 * Cancel drops one with no outcome. The map owns the transfers while libcurl holds raw pointers
 * into them, so an easy handle must leave the multi handle before its Transfer is destroyed.
 */
#include "runtime/http/CurlTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <string>

namespace scramble {

struct CurlTransport::Transfer {
  std::uint64_t id = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string url;
  // libcurl reads the body from here while sending and keeps no copy, so it must stay unchanged
  // until the transfer ends.
  std::string body;
  std::string caFile;
  std::string answer;
  std::size_t limit = 0;
  bool tooLarge = false;
  char errorText[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    // The handle goes first because it still refers to the header list.
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }
};

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<CurlTransport::Transfer*>(user);
  const std::size_t n = size * count;
  // Returning less than `n` makes libcurl fail the transfer, and the flag tells Collect why. With
  // a limit of 1000 and 900 bytes held, 100 more are kept but 101 break it off.
  if (t->answer.size() + n > t->limit) {
    t->tooLarge = true;
    return 0;  // breaks the transfer off
  }
  t->answer.append(data, n);
  return n;
}

CURLM* Multi(void* m) { return static_cast<CURLM*>(m); }

}  // namespace

CurlTransport::CurlTransport(std::size_t maxAnswerBytes) : maxAnswerBytes_(maxAnswerBytes) {
  GlobalInit();
  multi_ = curl_multi_init();
}

CurlTransport::~CurlTransport() {
  for (auto& [id, t] : transfers_) curl_multi_remove_handle(Multi(multi_), t->easy);
  transfers_.clear();
  curl_multi_cleanup(Multi(multi_));
}

void CurlTransport::Start(HttpCall call) {
  auto t = std::make_unique<Transfer>();
  t->id = call.id;
  t->url = std::move(call.url);
  t->body = std::move(call.body);
  t->limit = maxAnswerBytes_;
  t->easy = curl_easy_init();
  CURL* e = t->easy;
  curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
  curl_easy_setopt(e, CURLOPT_POST, 1L);
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
  curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
  // The form's own type, and no "Expect: 100-continue" round trip for larger bodies.
  t->headers = curl_slist_append(t->headers, "Content-Type: application/x-www-form-urlencoded");
  t->headers = curl_slist_append(t->headers, "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Receive);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  // Every request ends: a server that accepts and never answers fails it at the total time.
  const auto ms = [](double seconds) { return static_cast<long>(std::max(1.0, seconds * 1000.0)); };
  // At least 1 ms, since libcurl takes 0 as its default for connecting and as no limit for the
  // total: 0.25 s becomes 250, 0 becomes 1.
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms(call.connectTimeout));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms(call.totalTimeout));
  if (!call.caFile.empty()) {
    t->caFile = call.caFile;
    curl_easy_setopt(e, CURLOPT_CAINFO, t->caFile.c_str());
  }
  curl_multi_add_handle(Multi(multi_), e);
  transfers_[t->id] = std::move(t);
}

void CurlTransport::Cancel(std::uint64_t id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  curl_multi_remove_handle(Multi(multi_), it->second->easy);
  transfers_.erase(it);
}

void CurlTransport::Collect(std::vector<HttpOutcome>& done) {
  if (transfers_.empty()) return;
  int running = 0;
  curl_multi_perform(Multi(multi_), &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(Multi(multi_), &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* raw = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
    // Copied now, because removing the handle invalidates the message.
    const CURLcode code = msg->data.result;
    curl_multi_remove_handle(Multi(multi_), msg->easy_handle);
    auto it = raw ? transfers_.find(raw->id) : transfers_.end();
    if (it == transfers_.end()) continue;
    // Held here to the end of the pass, so the answer and error text outlive the map entry.
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers_.erase(it);

    HttpOutcome o;
    o.id = t->id;
    if (code != CURLE_OK) {
      o.networkError = true;
      // Asked first, as libcurl itself would report only a failed write.
      if (t->tooLarge) {
        o.error = "the answer is larger than " + std::to_string(t->limit) + " bytes";
      } else {
        o.error = t->errorText[0] ? std::string(t->errorText) : std::string(curl_easy_strerror(code));
      }
      t->answer.clear();
    } else {
      long status = 0;
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
      o.status = status;
      // An HTTP error is still an answer: a 404 keeps its body and is not marked as a network
      // error, and a 302 gets no error text.
      if (status >= 400) o.error = "HTTP/1.1 " + std::to_string(status);
    }
    o.body = std::move(t->answer);
    done.push_back(std::move(o));
  }
}

}  // namespace scramble
