// The HTTP client: form encoding, when completions are delivered, what ends a request, and
// real transfers over loopback with libcurl against a small server.

#include "EngineFixture.h"

#include "platform/deployment.h"
#include "platform/http.h"
#include "runtime/http/CurlTransport.h"
#include "runtime/http/HttpService.h"
#include "runtime/http/InProcessHttp.h"
#include "support/FreePort.h"

#include <gmock/gmock.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace scramble::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// Sends one request from a routine and notes what came back.
class Asker : public Component {
 public:
  // Must be set before the first frame, as Update writes through it without a check.
  Journal* journal = nullptr;
  void Update() override { Note("Update"); }
  void Ask(std::string url, WWWForm form, std::string label) {
    StartCoroutine(Run(std::move(url), std::move(form), std::move(label)));
  }
  // Entries look like "Update@3": what happened, then the frame number. Tests use the number to
  // tell whether two entries share a frame.
  void Note(const std::string& what) { journal->push_back(what + "@" + std::to_string(Time::frameCount())); }

  // The results are copied out of the request, so tests can read them after the routine and its
  // request are gone.
  struct Answer {
    std::string label;
    bool networkError, httpError;
    long code;
    std::string text, error;
  };
  std::vector<Answer> answers;

 private:
  // Arguments are taken by value because the routine outlives the call to Ask. The request is a
  // local of the routine, so when the routine ends early, through Destroy or StopAllCoroutines,
  // the request goes with it and no answer is noted.
  Routine Run(std::string url, WWWForm form, std::string label) {
    auto request = HttpRequest::Post(std::move(url), form);
    co_await request->SendWebRequest();
    Note("answer " + label);
    answers.push_back({label, request->isNetworkError(), request->isHttpError(), request->responseCode(),
                       request->text(), request->error()});
  }
};

TEST(WWWFormEncoding, KeepsFieldOrderAndEscapesEverythingButUnreservedCharacters) {
  // A space becomes a plus sign, so a real plus has to be escaped: "50%+" turns into "50%25%2B".
  // Characters outside ASCII are escaped byte by byte.
  struct Case {
    std::string value, encoded;
  } cases[] = {
      {"plain", "plain"},
      {"two words", "two+words"},
      {"a-b_c.d~e", "a-b_c.d~e"},
      {"x=1&y=2", "x%3D1%26y%3D2"},
      {"50%+", "50%25%2B"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"' OR 1=1; --", "%27+OR+1%3D1%3B+--"},
  };
  for (const Case& c : cases) {
    WWWForm form;
    form.AddField("v", c.value);
    EXPECT_EQ(form.Encode(), "v=" + c.encoded) << c.value;
  }
  WWWForm form;
  form.AddField("username", "Ada");
  form.AddField("amount", 100);
  form.AddField("action", "get");
  EXPECT_EQ(form.Encode(), "username=Ada&amount=100&action=get");
}

class InProcessRequests : public EngineTest {
 protected:
  InProcessRequests() {
    auto t = std::make_unique<InProcessHttp>(
        [](const HttpCall& call) {
          if (call.url.ends_with("/missing")) return HttpOutcome{0, false, 404, "not here", ""};
          if (call.url.ends_with("/down")) return HttpOutcome{0, true, 0, "", "connection refused"};
          return HttpOutcome{0, false, 200, "echo " + call.body, ""};
        },
        [this] { return world.realtimeSinceStartup(); }, InProcessHttpSettings{latency, 0, 1});
    transport = t.get();
    HttpService::Of(world).SetTransport(std::move(t));
    asker.journal = &journal;
  }
  double latency = 0.1;
  InProcessHttp* transport = nullptr;
  Asker& asker = Object::Create("asker").AddComponent<Asker>();
};

TEST_F(InProcessRequests, AnswerArrivesInTheDeliveryPhaseOfALaterFrameBeforeUpdate) {
  // One frame runs first and its entries are thrown away, so the request is sent when the frame
  // count is 1.
  Run(1);
  Take();
  WWWForm form;
  form.AddField("action", "get");
  asker.Ask("http://backend/core.php", form, "a");
  Run(7);  // 0.14 s: due after 0.1 s
  Journal j = Take();
  // The entry is searched for and not expected at a fixed index, so the test does not depend on
  // the exact frame of delivery.
  auto answer = std::find_if(j.begin(), j.end(), [](const std::string& s) { return s.starts_with("answer a@"); });
  ASSERT_NE(answer, j.end());
  ASSERT_NE(answer + 1, j.end());
  // The answer comes before the Update of its frame, and not in the sending frame.
  const std::string frame = answer->substr(answer->find('@'));
  // The very next entry must be the Update carrying the same frame number, which shows that
  // delivery comes before Update within one frame.
  EXPECT_EQ(*(answer + 1), "Update" + frame);
  EXPECT_NE(frame, "@1");
  ASSERT_EQ(asker.answers.size(), 1u);
  EXPECT_EQ(asker.answers[0].text, "echo action=get");
  EXPECT_FALSE(asker.answers[0].networkError);
  EXPECT_FALSE(asker.answers[0].httpError);
}

TEST_F(InProcessRequests, WithoutLatencyTheAnswerStillWaitsForTheNextFrame) {
  latency = 0;
  // The transport made by the fixture was already given 0.1 s, so changing latency would not reach
  // it. A new one with no delay takes its place.
  auto t = std::make_unique<InProcessHttp>([](const HttpCall&) { return HttpOutcome{0, false, 200, "ok", ""}; },
                                           [this] { return world.realtimeSinceStartup(); },
                                           InProcessHttpSettings{0, 0, 1});
  HttpService::Of(world).SetTransport(std::move(t));
  Run(1);
  asker.Ask("http://backend/x", {}, "a");
  // Even an answer that is due at once is not delivered inside the sending call; it takes a frame
  // to hand it over.
  EXPECT_TRUE(asker.answers.empty());
  Run(1);
  EXPECT_EQ(asker.answers.size(), 1u);
}

TEST_F(InProcessRequests, ErrorFlagsAndTextsReachTheRequest) {
  asker.Ask("http://backend/missing", {}, "missing");
  asker.Ask("http://backend/down", {}, "down");
  Run(10);
  ASSERT_EQ(asker.answers.size(), 2u);
  EXPECT_TRUE(asker.answers[0].httpError);
  EXPECT_FALSE(asker.answers[0].networkError);
  EXPECT_EQ(asker.answers[0].code, 404);
  EXPECT_EQ(asker.answers[0].text, "not here");
  // The handler left the error text empty, so this one was made by the client from the status. The
  // body is kept next to it.
  EXPECT_THAT(asker.answers[0].error, HasSubstr("404"));
  EXPECT_TRUE(asker.answers[1].networkError);
  EXPECT_FALSE(asker.answers[1].httpError);
  EXPECT_EQ(asker.answers[1].error, "connection refused");
}

TEST_F(InProcessRequests, RequestsDueTogetherAreAnsweredInSendingOrder) {
  // All three are sent in the same frame with the same delay, so they fall due together and the
  // sending order decides.
  for (const char* label : {"first", "second", "third"}) asker.Ask("http://backend/x", {}, label);
  Run(10);
  ASSERT_EQ(asker.answers.size(), 3u);
  EXPECT_EQ(asker.answers[0].label, "first");
  EXPECT_EQ(asker.answers[1].label, "second");
  EXPECT_EQ(asker.answers[2].label, "third");
}

TEST_F(InProcessRequests, DestroyingTheComponentDropsTheAnswerAndTheTransfer) {
  asker.Ask("http://backend/x", {}, "a");
  // The routine runs up to its first wait inside Ask, so the transfer is under way before any
  // frame is stepped.
  EXPECT_EQ(transport->inFlight(), 1u);
  Destroy(&asker.object());
  Run(1);
  // The frame that carries out the Destroy also cancels the transfer. That is well before 0.1 s,
  // so the handler is not called for it later.
  EXPECT_EQ(transport->inFlight(), 0u);
  Run(10);
  EXPECT_TRUE(transport->handled().empty());
  EXPECT_EQ(HttpService::Of(world).inFlight(), 0u);
}

TEST_F(InProcessRequests, StoppingTheRoutineDropsTheAnswer) {
  asker.Ask("http://backend/x", {}, "a");
  // Here the component lives on and just its routine ends, which is enough to drop the request.
  asker.StopAllCoroutines();
  Run(10);
  EXPECT_TRUE(asker.answers.empty());
  EXPECT_TRUE(transport->handled().empty());
}

// --- libcurl over loopback --------------------------------------------------------------------

/// A server on a free loopback port; its handlers run on the server's threads.
class LoopbackServer {
 public:
  LoopbackServer() {
    server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("got " + req.body, "text/plain");
    });
    server.Post("/gone", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("broken", "text/plain");
    });
    // Ten bytes over the client's limit, so the answer is refused although the server sent it
    // without error.
    server.Post("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(CurlTransport::kDefaultMaxAnswerBytes + 10, 'x'), "text/plain");
    });
    // Blocks a server thread until Release is called. The arrival is counted first, so a test can
    // wait until the request has really reached the server. The condition is checked under the
    // lock, so a Release that comes before the request is not missed.
    server.Post("/held", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex);
      ++heldArrived;
      cv.notify_all();
      cv.wait(lock, [this] { return released; });
      res.set_content("released", "text/plain");
    });
    // Binding is done before the thread starts, so the port is known by the time Url is used.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // stop() before the listener runs would not stop it.
    while (!server.is_running()) std::this_thread::yield();
  }
  // The order matters: held handlers must be let go first, or the server's threads could not
  // finish and the join would hang. stop() then ends the listening loop. The join comes before the
  // members are destroyed, so no handler is left using the mutex.
  ~LoopbackServer() {
    Release();
    server.stop();
    thread.join();
  }
  void Release() {
    std::lock_guard lock(mutex);
    released = true;
    cv.notify_all();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  httplib::Server server;
  int port = 0;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable cv;
  int heldArrived = 0;
  bool released = false;
};

class CurlRequests : public EngineTest {
 protected:
  // No transport is set here, so these tests use the one the world's service has by default.
  CurlRequests() { asker.journal = &journal; }
  // Connections that curl keeps open would hold up the server's shutdown.
  ~CurlRequests() override { HttpService::Of(world).SetTransport(nullptr); }
  /// Steps real frames until `n` answers are in (bounded by a frame count, not a duration).
  bool RunUntilAnswers(std::size_t n, int maxFrames = 2000) {
    // The short sleep gives the transfer real time to progress between frames. With 2000 frames of
    // at least 2 ms, a missing answer fails after some 4 seconds or more and does not hang.
    for (int i = 0; i < maxFrames && asker.answers.size() < n; ++i) {
      world.Step(0.005f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return asker.answers.size() >= n;
  }
  LoopbackServer server;
  Asker& asker = Object::Create("asker").AddComponent<Asker>();
};

TEST_F(CurlRequests, PostsTheFormInOrderAndReadsTheBody) {
  WWWForm form;
  form.AddField("username", "Zoë & Co");
  form.AddField("guid", "0a1b");
  form.AddField("action", "add-user");
  asker.Ask(server.Url("/echo"), form, "echo");
  ASSERT_TRUE(RunUntilAnswers(1));
  // The server echoes the raw body, so this checks the encoding as sent: the "ë" is two escaped
  // bytes, spaces are plus signs and the ampersand is %26.
  EXPECT_EQ(asker.answers[0].text, "got username=Zo%C3%AB+%26+Co&guid=0a1b&action=add-user");
  EXPECT_EQ(asker.answers[0].code, 200);
  EXPECT_FALSE(asker.answers[0].networkError);
  EXPECT_FALSE(asker.answers[0].httpError);
  EXPECT_EQ(asker.answers[0].error, "");
}

TEST_F(CurlRequests, HttpAndTransportErrorsAreFlaggedWithTheirText) {
  asker.Ask(server.Url("/gone"), {}, "status");
  // A port nothing listens on: take one from a server that is gone.
  const int closedPort = FreeLoopbackPort();
  asker.Ask("http://127.0.0.1:" + std::to_string(closedPort) + "/x", {}, "refused");
  asker.Ask(server.Url("/big"), {}, "big");
  ASSERT_TRUE(RunUntilAnswers(3));
  for (const auto& a : asker.answers) {
    if (a.label == "status") {
      EXPECT_TRUE(a.httpError);
      EXPECT_FALSE(a.networkError);
      EXPECT_EQ(a.code, 500);
      EXPECT_EQ(a.text, "broken");
      EXPECT_THAT(a.error, HasSubstr("500"));
    } else {
      EXPECT_TRUE(a.networkError) << a.label;
      EXPECT_FALSE(a.httpError) << a.label;
      EXPECT_FALSE(a.error.empty()) << a.label;
      EXPECT_EQ(a.text, "") << a.label;
    }
  }
}

TEST_F(CurlRequests, FramesGoOnWhileTheServerHoldsTheAnswerAndAnswersComeInCompletionOrder) {
  asker.Ask(server.Url("/held"), {}, "held");
  // Wait (in frames) until the held request is at the server, then send a quick one.
  for (int i = 0; i < 2000; ++i) {
    world.Step(0.005f);
    // heldArrived is written on a server thread, so it is read under the same mutex.
    std::lock_guard lock(server.mutex);
    if (server.heldArrived) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const int framesBefore = Time::frameCount();
  asker.Ask(server.Url("/echo"), {}, "quick");
  // The held request is still open at this point, so getting one answer shows that a waiting
  // transfer blocks neither frames nor other requests.
  ASSERT_TRUE(RunUntilAnswers(1));
  EXPECT_EQ(asker.answers[0].label, "quick");
  EXPECT_GT(Time::frameCount(), framesBefore);
  server.Release();
  ASSERT_TRUE(RunUntilAnswers(2));
  // Sent first but answered second: delivery follows completion.
  EXPECT_EQ(asker.answers[1].label, "held");
  EXPECT_EQ(asker.answers[1].text, "released");
}

TEST_F(CurlRequests, DestroyingTheAskerAbortsTheTransfer) {
  asker.Ask(server.Url("/held"), {}, "held");
  // One frame runs with the transfer open. The server will not answer before its destructor
  // releases it, so the transfer can end here just by being aborted.
  world.Step(0.005f);
  Destroy(&asker.object());
  world.Step(0.005f);
  EXPECT_EQ(HttpService::Of(world).inFlight(), 0u);
  // The service forgetting the request is not enough; the transport must have let go of the
  // transfer as well.
  EXPECT_EQ(HttpService::Of(world).transport().inFlight(), 0u);
}

// No request had a time-out: against a server that accepts and never answers, requests in
// flight grew without bound.
TEST_F(CurlRequests, ARequestToAServerThatNeverAnswersFailsAtItsTimeOut) {
  Deployment settings = Deployment::Current();
  settings.http.totalTimeoutSeconds = 0.2;
  Deployment::Set(settings);
  for (int i = 0; i < 3; ++i) asker.Ask(server.Url("/held"), {}, "held");
  ASSERT_TRUE(RunUntilAnswers(3, 20000)) << "a request never ended";
  for (const auto& a : asker.answers) {
    EXPECT_TRUE(a.networkError);
    EXPECT_THAT(a.error, HasSubstr("timed out"));
    EXPECT_EQ(a.text, "");
  }
  EXPECT_EQ(HttpService::Of(world).inFlight(), 0u);
  EXPECT_EQ(HttpService::Of(world).transport().inFlight(), 0u);
}

/// A self-signed certificate for "localhost" and its key, made by the openssl tool in `dir`.
bool MakeCertificate(const std::filesystem::path& dir, const std::string& name) {
  const std::string cert = (dir / (name + ".pem")).string(), key = (dir / (name + ".key")).string();
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
                           "-addext subjectAltName=DNS:localhost -keyout " + key + " -out " + cert +
                           " >/dev/null 2>&1";
  return std::system(make.c_str()) == 0;
}

// HTTPS is trusted by the deployment's certificate file and by nothing else.
TEST_F(CurlRequests, HttpsIsTrustedThroughTheDeploymentsCertificateFileOnly) {
  const auto dir = std::filesystem::temp_directory_path() / ("scramble-ca-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(MakeCertificate(dir, "server"));
  ASSERT_TRUE(MakeCertificate(dir, "stranger"));
  httplib::SSLServer tls((dir / "server.pem").c_str(), (dir / "server.key").c_str());
  ASSERT_TRUE(tls.is_valid());
  tls.Post("/echo", [](const httplib::Request& req, httplib::Response& res) { res.set_content("got " + req.body, "text/plain"); });
  const int port = tls.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { tls.listen_after_bind(); });
  while (!tls.is_running()) std::this_thread::yield();
  const Deployment before = Deployment::Current();
  struct Case {
    const char* label;
    std::string caFile;
    bool answered;
  };
  const Case cases[] = {
      {"the server's own certificate", (dir / "server.pem").string(), true},
      {"the system's authorities", "", false},
      {"another certificate", (dir / "stranger.pem").string(), false},
      {"a file that is not there", (dir / "missing.pem").string(), false},
  };
  for (const Case& c : cases) {
    Deployment settings = before;
    settings.http.caFile = c.caFile;
    Deployment::Set(settings);
    asker.answers.clear();
    WWWForm form;
    form.AddField("action", "get-details");
    asker.Ask("https://localhost:" + std::to_string(port) + "/echo", form, c.label);
    ASSERT_TRUE(RunUntilAnswers(1)) << c.label;
    const auto& a = asker.answers[0];
    if (c.answered) {
      EXPECT_EQ(a.text, "got action=get-details") << c.label;
      EXPECT_EQ(a.error, "") << c.label;
    } else {
      EXPECT_TRUE(a.networkError) << c.label;
      EXPECT_FALSE(a.error.empty()) << c.label;
      EXPECT_EQ(a.text, "") << c.label;
    }
  }
  Deployment::Set(before);
  HttpService::Of(world).SetTransport(nullptr);  // curl's kept connections would hold the server
  tls.stop();
  serving.join();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace scramble::testing
