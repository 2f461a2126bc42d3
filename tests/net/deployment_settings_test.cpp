// The room service's part of the deployment settings: region addresses and server limits,
// with every bad value named.

#include "net/server/DeploymentSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace scramble::net {
namespace {

using ::testing::HasSubstr;

// Two regions are given addresses but one has a worker list, so reading one must not fill in the
// other. Numbers arrive as integers and as a fraction, and both kinds have to reach the matching
// setting unchanged. The backend section has no part in any expectation; it is there to show that
// its presence does not make parsing fail.
TEST(DeploymentSettings, RegionsAndServerLimitsAreReadAndOtherSectionsIgnored) {
  std::string error;
  auto s = ParseDeploymentSettings(R"({
    "backend": {"accounts": "https://example.org/GetUser.php"},
    "roomService": {
      "appVersion": "7",
      "regions": {"us": "127.0.0.1:5055", "eu": "eu.example.org:6000"},
      "workerAddresses": {"eu": ["eu.example.org:6000", ["eu2.example.org:6001", "eu2.example.org:6003"]]},
      "server": {"maxPlayersPerRoom": 30, "messagesPerSecond": 50, "streamHold": 0.02, "workers": 2}
    }
  })", error);
  ASSERT_TRUE(s) << error;
  ASSERT_EQ(s->workerAddresses.size(), 1u) << "only the listed regions";
  ASSERT_EQ(s->workerAddresses["eu"].size(), 2u);
  EXPECT_EQ(s->workerAddresses["eu"][1].host, "eu2.example.org");
  EXPECT_EQ(s->workerAddresses["eu"][1].port, 6001);
  // A worker listed with several addresses: the first is where clients connect.
  ASSERT_EQ(s->workerHosts["eu"].size(), 2u);
  // The two lists run side by side by worker index. Worker 0 was written as a plain string and so
  // has no further addresses. Worker 1 was written as a list, whose 6001 went to `workerAddresses`
  // and whose 6003 is left here.
  EXPECT_TRUE(s->workerHosts["eu"][0].empty());
  ASSERT_EQ(s->workerHosts["eu"][1].size(), 1u);
  EXPECT_EQ(s->workerHosts["eu"][1][0].port, 6003);
  EXPECT_EQ(s->workers, 2u);
  EXPECT_EQ(s->appVersion, "7");
  ASSERT_EQ(s->regions.size(), 2u);
  EXPECT_EQ(s->regions["eu"].host, "eu.example.org");
  EXPECT_EQ(s->regions["eu"].port, 6000);
  EXPECT_EQ(s->server.maxPlayersPerRoom, 30u);
  EXPECT_EQ(s->server.messagesPerSecond, 50);
  EXPECT_DOUBLE_EQ(s->server.streamHold, 0.02);
  // Compared with a default-built `ServerSettings` instead of a literal, so changing the default
  // does not break this test.
  EXPECT_EQ(s->server.maxRooms, ServerSettings{}.maxRooms) << "what is not given keeps its default";
}

TEST(DeploymentSettings, BadValuesAreRefusedWithTheKeyThatIsWrong) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Each entry pairs one bad document with a fragment of the error it must give. The ports 0 and
  // 70000 lie on either side of the allowed range, and the pair 20 and 10 is wrong only in
  // combination, since a drop must come after the inactive mark.
  const Case cases[] = {
      {"[1, 2]", "not a JSON object"},
      {"{\"roomService\": {\"regions\": {\"us\": \"localhost\"}}}", "roomService.regions.us"},
      {"{\"roomService\": {\"regions\": {\"us\": \"localhost:0\"}}}", "port from 1 to 65535"},
      {"{\"roomService\": {\"regions\": {\"us\": \"localhost:70000\"}}}", "port from 1 to 65535"},
      {"{\"roomService\": {\"regions\": {\"us\": 5055}}}", "must be a \"host:port\" string"},
      {"{\"roomService\": {\"server\": {\"maxPlayersPerRoom\": 0}}}", "maxPlayersPerRoom must be from"},
      {"{\"roomService\": {\"server\": {\"messagesPerSecond\": \"many\"}}}", "messagesPerSecond must be a number"},
      {"{\"roomService\": {\"server\": {\"inactiveAfter\": 20, \"dropAfter\": 10}}}", "dropAfter must be longer"},
      {"{\"roomService\": ", "not a JSON object"},
      {"{\"roomService\": {\"workerAddresses\": [\"a:1\"]}}", "workerAddresses must map region codes"},
      {"{\"roomService\": {\"workerAddresses\": {\"us\": []}}}", "list of 1 to 256"},
      {"{\"roomService\": {\"workerAddresses\": {\"us\": [\"a:1\", 7]}}}", "workerAddresses.us must hold"},
      {"{\"roomService\": {\"workerAddresses\": {\"us\": [[]]}}}", "a worker's list holds 1 to 16"},
      {"{\"roomService\": {\"workerAddresses\": {\"us\": [[\"a:1\", 7]]}}}", "workerAddresses.us must hold"},
      {"{\"roomService\": {\"server\": {\"maxPlayerPropertyBytes\": 65536}}}", "snapshot could take"},
      {"{\"roomService\": {\"workerAddresses\": {\"us\": [\"a:99999\"]}}}", "port from 1 to 65535"},
      {"{\"roomService\": {\"server\": {\"workers\": 0}}}", "workers must be from"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Declared inside the loop so that the text of an earlier case cannot satisfy the match of a
    // later one. The checks are EXPECTs, so one failing case does not hide the rest.
    std::string error;
    EXPECT_FALSE(ParseDeploymentSettings(c.json, error));
    EXPECT_THAT(error, HasSubstr(c.error));
  }
}

// The path has to be in the message, as the caller gets no other hint of which file could not be
// loaded.
TEST(DeploymentSettings, AMissingFileIsNamed) {
  std::string error;
  EXPECT_FALSE(LoadDeploymentSettings("/nonexistent/deploy.json", error));
  EXPECT_THAT(error, HasSubstr("/nonexistent/deploy.json"));
}

}  // namespace
}  // namespace scramble::net
