#pragma once
// A world with the online clients on one object, talking over loopback HTTP (libcurl) to a
// real backend (cpp-httplib, SQLite in memory). Every request the world sends is recorded in
// sending order. Frames advance the game clock by a fixed step while the transfers run on the
// wall clock.

#include "backend/BackendServer.h"
#include "online/r_DatabaseController.h"
#include "online/r_FriendBehaviour.h"
#include "online/r_FriendManager.h"
#include "online/r_HighscoreController.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "runtime/http/CurlTransport.h"
#include "runtime/http/HttpService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace scramble::online::testing {

/// Forwards to libcurl and notes each call's decoded fields, in sending order.
class RecordingTransport final : public HttpTransport {
 public:
  struct Sent {
    std::string url;
    std::vector<std::pair<std::string, std::string>> fields;
    int frame;
    std::string field(const std::string& name) const {
      for (auto& [k, v] : fields) {
        if (k == name) return v;
      }
      return "";
    }
  };
  void Start(HttpCall call) override {
    sent.push_back({call.url, Decode(call.body), Time::frameCount()});
    inner_.Start(std::move(call));
  }
  void Cancel(std::uint64_t id) override { inner_.Cancel(id); }
  void Collect(std::vector<HttpOutcome>& done) override { inner_.Collect(done); }
  std::size_t inFlight() const override { return inner_.inFlight(); }

  /// The "action" of every request sent so far.
  std::vector<std::string> Actions() const {
    std::vector<std::string> out;
    for (auto& s : sent) out.push_back(s.field("action"));
    return out;
  }
  std::vector<Sent> sent;

 private:
  static std::vector<std::pair<std::string, std::string>> Decode(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t start = 0;
    while (start < body.size()) {
      std::size_t end = body.find('&', start);
      if (end == std::string::npos) end = body.size();
      std::string pair = body.substr(start, end - start);
      std::size_t eq = pair.find('=');
      out.emplace_back(Unescape(pair.substr(0, eq)), eq == std::string::npos ? "" : Unescape(pair.substr(eq + 1)));
      start = end + 1;
    }
    return out;
  }
  static std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '+') {
        out += ' ';
      } else if (s[i] == '%' && i + 2 < s.size()) {
        out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += s[i];
      }
    }
    return out;
  }
  CurlTransport inner_;
};

class OnlineTest : public ::testing::Test {
 protected:
  OnlineTest() : scope(world) {
    std::string error;
    auto store = backend::BackendStore::Open(":memory:", error);
    EXPECT_TRUE(store) << error;
    server = std::make_unique<backend::BackendServer>(
        std::make_unique<backend::BackendCore>(std::move(store), backend::BackendSettings{}, nullptr));
    port = server->Bind("127.0.0.1", 0, error);
    EXPECT_GT(port, 0) << error;
    server->onRequest = [this](const backend::BackendRequest& r) {
      if (hold) hold(r);
    };
    EXPECT_TRUE(server->Start(error)) << error;
    auto t = std::make_unique<RecordingTransport>();
    http = t.get();
    HttpService::Of(world).SetTransport(std::move(t));

    Object& o = Object::Create("OnlineServices");
    database = &o.AddComponent<r_DatabaseController>();
    database->m_DatabaseUrl = BaseUrl();
    manager = &o.AddComponent<r_FriendManager>();
    o.AddComponent<r_FriendBehaviour>();
    highscores = &o.AddComponent<r_HighscoreController>();
    highscores->m_WebsiteUrl = BaseUrl() + "leaderboard/";
    services = &o;
    world.Step(frame);
  }
  ~OnlineTest() override {
    HttpService::Of(world).SetTransport(nullptr);
    server->Stop();
  }

  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

  /// Steps frames until `done()` holds or the HTTP traffic settles past `maxFrames`.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      world.Step(frame);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return done();
  }
  /// Steps until no request is in flight.
  bool Settle() {
    return RunUntil([&] { return HttpService::Of(world).inFlight() == 0; });
  }
  /// Runs `seconds` of game time, letting each frame's transfers finish before the next.
  void RunGameTime(double seconds) {
    const double end = world.time() + seconds;
    while (world.time() < end - 1e-6) {
      world.Step(frame);
      Settle();
    }
  }

  /// Registers an account on the backend directly (another device).
  void RegisterOther(const std::string& name, const std::string& guid) {
    auto a = server->WithCore([&](backend::BackendCore& core) {
      return core.Handle({backend::BackendCore::kAccountsPath, "username=" + name + "&guid=" + guid + "&action=add-user",
                          "192.0.2.50", 1});
    });
    ASSERT_NE(a.body.find("success"), std::string::npos) << a.body;
  }
  std::string FriendIdOf(const std::string& name) {
    auto a = server->WithCore([&](backend::BackendCore& core) {
      return core.Handle({backend::BackendCore::kAccountsPath, "username=" + name + "&action=get-details", "192.0.2.50", 1});
    });
    return a.body.substr(a.body.rfind('-') + 1);
  }
  std::vector<r_UserAccount>& Friends() { return manager->GetFriendSystem().m_Friends; }

  float frame = 0.02f;
  World world;
  World::Scope scope;
  std::unique_ptr<backend::BackendServer> server;
  std::function<void(const backend::BackendRequest&)> hold;
  int port = 0;
  RecordingTransport* http = nullptr;
  Object* services = nullptr;
  r_DatabaseController* database = nullptr;
  r_FriendManager* manager = nullptr;
  r_HighscoreController* highscores = nullptr;
};

}  // namespace scramble::online::testing
