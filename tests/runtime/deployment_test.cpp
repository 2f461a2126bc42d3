// The deployment settings file as the game reads it: one section per service, defaults for
// what is missing, clear errors for what is wrong.

#include "EngineFixture.h"

#include "platform/deployment.h"
#include "platform_data/DeploymentFile.h"

#include <gmock/gmock.h>

namespace scramble::testing {
namespace {

using ::testing::HasSubstr;

// Checks how the deployment settings are parsed from JSON and then kept for each world.
// ParseDeployment returns a value on success; on failure it returns nothing and fills the error
// string with a message that names the offending key. Missing sections fall back to defaults,
// while a value that is present but unusable fails the whole parse. Deployment::Set then stores a
// parsed or hand-built value in the current world, where Deployment::Current reads it.
TEST(DeploymentFile, ReadsEverySectionAndDefaultsTheLeaderboardUnderTheAccountsAddress) {
  std::string error;
  auto d = ParseDeployment(R"({
    "roomService": {"appVersion": "7", "regions": {"eu": "rooms.example.org:5055"}, "server": {"maxRooms": 5}},
    "accounts": {"baseUrl": "https://api.example.org/game/"},
    "storeLinks": {"storePage": "https://store.example.org/scramble", "privacyPolicy": "https://example.org/privacy", "moreGames": "https://example.org/games"},
    "http": {"connectTimeoutSeconds": 2.5, "totalTimeoutSeconds": 8, "caFile": "/etc/scramble/ca.pem"}
  })", error);
  ASSERT_TRUE(d) << error;
  EXPECT_EQ(d->roomService.appVersion, "7");
  EXPECT_EQ(d->roomService.regions.at("eu"), "rooms.example.org:5055");
  EXPECT_EQ(d->accounts.baseUrl, "https://api.example.org/game/");
  // The input has no leaderboard section, so the address is the accounts address with
  // "leaderboard/" appended.
  EXPECT_EQ(d->leaderboard.baseUrl, "https://api.example.org/game/leaderboard/");
  EXPECT_EQ(d->storeLinks.storePage, "https://store.example.org/scramble");
  EXPECT_EQ(d->storeLinks.privacyPolicy, "https://example.org/privacy");
  EXPECT_EQ(d->storeLinks.moreGames, "https://example.org/games");
  EXPECT_EQ(d->http.connectTimeoutSeconds, 2.5);
  EXPECT_EQ(d->http.totalTimeoutSeconds, 8);
  EXPECT_EQ(d->http.caFile, "/etc/scramble/ca.pem");

  // A leaderboard address given explicitly wins over the derived one.
  auto own = ParseDeployment(R"({"accounts": {"baseUrl": "http://a/"}, "leaderboard": {"baseUrl": "http://b/lb/"}})", error);
  ASSERT_TRUE(own) << error;
  EXPECT_EQ(own->leaderboard.baseUrl, "http://b/lb/");

  auto empty = ParseDeployment("{}", error);
  ASSERT_TRUE(empty) << error;
  EXPECT_EQ(empty->accounts.baseUrl, Deployment{}.accounts.baseUrl);
  EXPECT_EQ(empty->leaderboard.baseUrl, Deployment{}.leaderboard.baseUrl);
}

TEST(DeploymentFile, RefusesWhatCannotBeUsedAndNamesTheKey) {
  struct Case {
    const char* json;
    // A part of the expected message, so the wording around the key may change without breaking
    // the test.
    const char* mentions;
  } cases[] = {
      {"[1]", "not a JSON object"},
      {R"({"accounts": 3})", "accounts must be an object"},
      {R"({"accounts": {"baseUrl": "http://api.example.org"}})", "accounts.baseUrl"},
      {R"({"accounts": {"baseUrl": "ftp://api.example.org/"}})", "accounts.baseUrl"},
      {R"({"leaderboard": {"baseUrl": 12}})", "leaderboard.baseUrl must be a string"},
      {R"({"storeLinks": {"storePage": false}})", "storeLinks.storePage"},
      {R"({"roomService": {"regions": {"us": 5055}}})", "roomService.regions.us"},
      {R"({"http": {"totalTimeoutSeconds": 0}})", "http.totalTimeoutSeconds"},
      {R"({"http": {"connectTimeoutSeconds": "5"}})", "http.connectTimeoutSeconds"},
      {R"({"http": {"caFile": 1}})", "http.caFile must be a string"},
  };
  for (const Case& c : cases) {
    std::string error;
    // Nothing is converted or clamped: the string "5" is not taken as a number, and a total
    // timeout of 0 is refused.
    EXPECT_FALSE(ParseDeployment(c.json, error)) << c.json;
    EXPECT_THAT(error, HasSubstr(c.mentions)) << c.json;
  }
}

TEST(DeploymentFile, EachWorldHasItsOwnCopy) {
  World a, b;
  Deployment d;
  d.accounts.baseUrl = "http://a.example/";
  {
    World::Scope s(a);
    Deployment::Set(d);
  }
  // Scopes nest: b is current from here, then a once the scope below opens on top of it.
  World::Scope sb(b);
  EXPECT_EQ(Deployment::Current().accounts.baseUrl, Deployment{}.accounts.baseUrl);
  World::Scope sa(a);
  EXPECT_EQ(Deployment::Current().accounts.baseUrl, "http://a.example/");
}

}  // namespace
}  // namespace scramble::testing
