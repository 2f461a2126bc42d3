// The admin module: metrics in the Prometheus text format, the admin port, structured lines.
#include "ops/AdminServer.h"
#include "ops/JsonLog.h"
#include "ops/Listener.h"
#include "ops/Metrics.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <sstream>

namespace scramble::ops {
namespace {

TEST(Metrics, RenderCountersGaugesAndHistogramsInTheTextFormat) {
  MetricRegistry m;
  auto& requests = m.Counters("app_requests_total", "Requests by action.\nSecond line", {"action", "answer"});
  requests.With({"get", "success"}).Add();
  // The same label values lead to the same series, so this adds to the 1 above and the rendered
  // value is 3.
  requests.With({"get", "success"}).Add(2);
  requests.With({"say \"hi\"\\", "error"}).Add();
  m.Gauges("app_open", "Open connections.").Get().Set(7);
  // Only the finite bounds are given; the +Inf bucket is added when rendering.
  auto& latency = m.Histograms("app_seconds", "Latency.", {0.1, 1}, {"action"});
  latency.With({"get"}).Observe(0.05);
  latency.With({"get"}).Observe(0.5);
  latency.With({"get"}).Observe(3);
  // The function is called when the text is rendered, so no value has to be set beforehand.
  m.GaugeFunction("app_read", "Read at render.", [] { return 2.5; });

  const std::string text = m.Render();
  // The line break in the help text comes out as a backslash and an n, because a real one would
  // end the HELP line early.
  EXPECT_NE(text.find("# HELP app_requests_total Requests by action.\\nSecond line\n"
                      "# TYPE app_requests_total counter\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("app_requests_total{action=\"get\",answer=\"success\"} 3\n"), std::string::npos) << text;
  // Quotes and backslashes in a label value are escaped with a backslash, so the value cannot end
  // its own quoting.
  EXPECT_NE(text.find("app_requests_total{action=\"say \\\"hi\\\"\\\\\",answer=\"error\"} 1\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("# TYPE app_open gauge\napp_open 7\n"), std::string::npos) << text;
  // Buckets are cumulative: 0.05 falls under 0.1, 0.5 is added under 1, and 3 only under +Inf,
  // which gives 1, 2 and 3. The +Inf bucket equals the count, and the sum is 0.05 + 0.5 + 3 =
  // 3.55.
  EXPECT_NE(text.find("app_seconds_bucket{action=\"get\",le=\"0.1\"} 1\n"
                      "app_seconds_bucket{action=\"get\",le=\"1\"} 2\n"
                      "app_seconds_bucket{action=\"get\",le=\"+Inf\"} 3\n"
                      "app_seconds_sum{action=\"get\"} 3.55\n"
                      "app_seconds_count{action=\"get\"} 3\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("app_read 2.5\n"), std::string::npos) << text;
  // Families come out in the order they were registered.
  EXPECT_LT(text.find("app_requests_total"), text.find("app_open"));
}

TEST(Metrics, RefuseBadNamesAndKindClashes) {
  MetricRegistry m;
  m.Counters("a_total", "x");
  // Registering the same name and kind again returns the existing family, so separate places can
  // share one metric. Asking for it as another kind throws.
  EXPECT_EQ(&m.Counters("a_total", "x"), &m.Counters("a_total", "x"));
  EXPECT_THROW(m.Gauges("a_total", "x"), std::invalid_argument);
  for (const char* bad : {"", "1abc", "a-b", "a b"}) EXPECT_THROW(m.Counters(bad, "x"), std::invalid_argument) << bad;
  // "le" is the label that carries a histogram's bucket bound, so it is refused as a label name.
  EXPECT_THROW(m.Counters("b_total", "x", {"le"}), std::invalid_argument);
  // The text format allows a colon in metric names but not in label names.
  EXPECT_THROW(m.Counters("b_total", "x", {"a:b"}), std::invalid_argument);
  // Bounds must strictly increase, so a repeated bound is refused.
  EXPECT_THROW(m.Histograms("h", "x", {1, 1}), std::invalid_argument);
}

TEST(AdminServer, AnswersHealthReadinessAndMetrics) {
  MetricRegistry m;
  m.Counters("probe_total", "Probes.").Get().Add(4);
  // Atomic because the server may call the readiness function on another thread while the test
  // changes the flag. It is declared before the server, so it outlives the function that refers to
  // it.
  std::atomic<bool> ready{false};
  AdminServer admin(m, [&] { return ready ? Readiness{} : Readiness{false, "database unreachable"}; });
  std::string error;
  // Port 0 lets the system pick a free port, and Start returns the one it got.
  const int port = admin.Start("127.0.0.1", 0, error);
  ASSERT_GT(port, 0) << error;
  httplib::Client c("127.0.0.1", port);

  auto health = c.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  auto notReady = c.Get("/readyz");
  ASSERT_TRUE(notReady);
  EXPECT_EQ(notReady->status, 503);
  EXPECT_NE(notReady->body.find("database unreachable"), std::string::npos);
  // Readiness is asked again on each request, so the flag takes effect without a restart.
  ready = true;
  EXPECT_EQ(c.Get("/readyz")->status, 200);
  auto metrics = c.Get("/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->status, 200);
  EXPECT_NE(metrics->body.find("probe_total 4\n"), std::string::npos);
  EXPECT_NE(metrics->get_header_value("Content-Type").find("version=0.0.4"), std::string::npos);
  // An unknown path is 404, while a known path with the wrong method is 405.
  EXPECT_EQ(c.Get("/other")->status, 404);
  EXPECT_EQ(c.Post("/healthz", "x", "text/plain")->status, 405);

  // The port is taken: a second server says so instead of sharing it.
  AdminServer second(m);
  EXPECT_EQ(second.Start("127.0.0.1", port, error), -1);
  EXPECT_NE(error.find("in use"), std::string::npos) << error;

  admin.Stop();
  // The result tests false when no response came at all, which is what a closed port gives.
  EXPECT_FALSE(httplib::Client("127.0.0.1", port).Get("/healthz"));
  // Stopped, the port is free again for a new server.
  AdminServer again(m);
  EXPECT_EQ(again.Start("127.0.0.1", port, error), port) << error;
}

TEST(Listener, ClearErrorsForTakenPortsAndBadHosts) {
  std::string error;
  Listener a = OpenListener("127.0.0.1", 0, 128, error);
  ASSERT_GE(a.fd, 0) << error;
  EXPECT_GT(a.port, 0);
  // The first listener is still open here, so its port is taken. A failed call returns fd -1 and
  // puts the reason in error.
  Listener b = OpenListener("127.0.0.1", a.port, 128, error);
  EXPECT_EQ(b.fd, -1);
  EXPECT_NE(error.find("the port is in use"), std::string::npos) << error;
  Listener c = OpenListener("no such host.invalid", 0, 128, error);
  EXPECT_EQ(c.fd, -1);
  EXPECT_NE(error.find("cannot listen on"), std::string::npos) << error;
  // The caller owns the descriptor. The two failed calls left none to close.
  close(a.fd);
}

// Collects what is written to a FILE in memory. data and size must be declared before file:
// members are initialised in that order, and the stream is given their addresses. The destructor
// closes the stream first, since closing still updates the buffer, and then frees the buffer,
// which belongs to the caller.
struct Captured {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&data, &size);
  ~Captured() {
    std::fclose(file);
    std::free(data);
  }
  std::vector<nlohmann::json> Lines() {
    // data and size are only up to date after a flush or a close.
    std::fflush(file);
    std::vector<nlohmann::json> out;
    std::istringstream in(std::string(data, size));
    // parse throws on anything but one complete JSON value, so a broken or split line fails the
    // test.
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }
};

TEST(JsonLog, WritesOneJsonObjectPerLineAndCountsWhatTheBudgetDrops) {
  Captured out;
  double now = 100;
  // The budget is one line per second with at most two saved up. The clock stands still during the
  // loop, so two of the five lines pass and three are dropped.
  JsonLog log(out.file, 1, 2, [&] { return now; });
  for (int i = 0; i < 5; ++i) log.Write("error", "refused", {{"reason", "too-many"}, {"n", i}});
  EXPECT_EQ(log.dropped(), 3u);
  now += 1;  // one line's worth of budget back
  EXPECT_TRUE(log.Write("info", "started", {{"port", 8080}, {"tls", false}, {"ratio", 0.5}}));
  // The line before used up the one that came back, so this one is dropped too.
  EXPECT_FALSE(log.Write("info", "again"));

  auto lines = out.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["event"], "refused");
  EXPECT_EQ(lines[0]["reason"], "too-many");
  EXPECT_EQ(lines[1]["n"], 1);
  // Nothing had been dropped yet when this line was written. The next line to get through after
  // the drops reports the three.
  EXPECT_FALSE(lines[1].contains("dropped"));
  EXPECT_EQ(lines[2]["event"], "started");
  EXPECT_EQ(lines[2]["dropped"], 3);
  EXPECT_EQ(lines[2]["port"], 8080);
  EXPECT_EQ(lines[2]["tls"], false);
  EXPECT_EQ(lines[2]["level"], "info");
  EXPECT_TRUE(lines[2]["ts"].get<std::string>().ends_with("Z"));
  // The total keeps counting after a drop has been reported: three from the loop and one from
  // "again".
  EXPECT_EQ(log.dropped(), 4u);
  EXPECT_EQ(log.written(), 3u);
}

TEST(JsonLog, FieldsFromOutsideStayOneValidLine) {
  // Mixes characters JSON must escape, three bytes that are not valid UTF-8, and a valid
  // three-byte character.
  const std::string hostile = std::string("a\"b\\c\nd\x01") + "\xFF\xC0\x80" + "\xE2\x82\xAC";
  const std::string line = JsonLog::Format("t", "error", "bad", {{"text", hostile}}, 0);
  // The only line break is the one that ends the line; the one in the text is escaped.
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  auto j = nlohmann::json::parse(line);
  // Each invalid byte becomes its own replacement character, EF BF BD, while the valid character
  // and the escaped ones come back unchanged.
  EXPECT_EQ(j["text"], "a\"b\\c\nd\x01\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xE2\x82\xAC");
}

}  // namespace
}  // namespace scramble::ops
