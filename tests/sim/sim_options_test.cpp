// Parsing and checking the settings of a simulated match.

#include "sim/SimOptions.h"

#include <gtest/gtest.h>

namespace scramble::sim {
namespace {

// Each row goes through ParseFault with 30 as the number of peers, so valid indices run from 0 to
// 29: "29@10" parses, while "30@10" and "-1@10" are refused because no such peer exists.
TEST(SimOptions, FaultsAreParsedFromPeerAtSeconds) {
  struct Case {
    const char* text;
    bool ok;
    int peer;
    double seconds;
    // A fragment the message must contain, not the whole message, so its wording may change around
    // it. Rows that parse leave it empty.
    const char* error;
  };
  const std::vector<Case> cases = {
      {"3@42.5", true, 3, 42.5, ""},
      {"0@0", true, 0, 0, ""},
      {"29@10", true, 29, 10, ""},
      {"30@10", false, 0, 0, "does not exist"},
      {"-1@10", false, 0, 0, "does not exist"},
      {"3", false, 0, 0, "PEER@SECONDS"},
      {"@5", false, 0, 0, "PEER@SECONDS"},
      {"3@", false, 0, 0, "PEER@SECONDS"},
      {"x@5", false, 0, 0, "not a number"},
      {"3@soon", false, 0, 0, "not a time"},
      {"3@-2", false, 0, 0, "not a time"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto f = ParseFault(c.text, Fault::Kind::Leave, 30, error);
    EXPECT_EQ(f.has_value(), c.ok) << c.text;
    // Testing f as well keeps a row that should parse but does not from dereferencing an empty
    // optional; the EXPECT_EQ above has already reported it.
    if (c.ok && f) {
      EXPECT_EQ(f->peer, c.peer) << c.text;
      EXPECT_DOUBLE_EQ(f->seconds, c.seconds) << c.text;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
  }
}

TEST(SimOptions, ADropNamesThePeerTheMomentAndHowLongItsDeviceIsOffline) {
  struct Case {
    const char* text;
    bool ok;
    int peer;
    double seconds;
    double duration;
    const char* error;
  };
  const Case cases[] = {
      {"5@60+3", true, 5, 60, 3, ""},
      {"11@140.5+0.5", true, 11, 140.5, 0.5, ""},
      {"5@60", false, 0, 0, 0, "PEER@SECONDS+DURATION"},
      {"5@60+", false, 0, 0, 0, "PEER@SECONDS+DURATION"},
      {"5@60+x", false, 0, 0, 0, "duration"},
      {"5@60+-1", false, 0, 0, 0, "duration"},
      {"30@60+3", false, 0, 0, 0, "does not exist"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto f = ParseFault(c.text, Fault::Kind::Drop, 30, error);
    EXPECT_EQ(f.has_value(), c.ok) << c.text;
    if (c.ok && f) {
      EXPECT_EQ(f->kind, Fault::Kind::Drop);
      EXPECT_EQ(f->peer, c.peer) << c.text;
      EXPECT_DOUBLE_EQ(f->seconds, c.seconds) << c.text;
      EXPECT_DOUBLE_EQ(f->duration, c.duration) << c.text;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
  }
}

TEST(SimOptions, OutOfRangeSettingsAreNamed) {
  SimOptions ok;
  EXPECT_EQ(Validate(ok), "");
  // Starts from fresh defaults, which the check above shows to be valid, and changes only what the
  // case is about, so a complaint comes from that change. An empty result means the settings are
  // accepted.
  auto with = [](auto change) {
    SimOptions o;
    change(o);
    return Validate(o);
  };
  EXPECT_NE(with([](SimOptions& o) { o.players = 0; }).find("--players"), std::string::npos);
  EXPECT_NE(with([](SimOptions& o) { o.players = 31; }).find("--players"), std::string::npos);
  // The upper bound is exclusive: a loss of exactly 1 is refused.
  EXPECT_NE(with([](SimOptions& o) { o.loss = 1; }).find("--loss"), std::string::npos);
  EXPECT_NE(with([](SimOptions& o) { o.jitterMs = -1; }).find("--jitter"), std::string::npos);
  EXPECT_NE(with([](SimOptions& o) { o.server = "localhost"; }).find("--server"), std::string::npos);
  EXPECT_EQ(with([](SimOptions& o) { o.server = "127.0.0.1:7777"; }), "");
  EXPECT_NE(with([](SimOptions& o) { o.nicknames = {"Al"}; }).find("--nicknames"), std::string::npos);
  // The comma operator joins both assignments in one statement. Two nicknames for a single player
  // are too many.
  EXPECT_NE(with([](SimOptions& o) { o.players = 1, o.nicknames = {"Ann", "Bob"}; }).find("--nicknames"),
            std::string::npos);
  // Duplicate nicknames are allowed.
  EXPECT_EQ(with([](SimOptions& o) { o.nicknames = {"TwinBot", "TwinBot"}; }), "");
  // Characters, not bytes: twelve CJK characters are a nickname; malformed UTF-8 is none.
  EXPECT_EQ(with([](SimOptions& o) {
              // Three bytes each, so 36 bytes in all; a limit counted in bytes would judge this
              // name by three times its length.
              o.nicknames = {"\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E\xE8\x8A\xB1\xE5\xAD\x90"
                             "\xE6\xA1\x9C\xE6\xA2\x85\xE6\x9D\xBE\xE7\xAB\xB9\xE9\xB6\xB4\xE4\xBA\x80"};
            }),
            "");
  const std::string malformed = with([](SimOptions& o) { o.nicknames = {"Ada\xFF\xFE"}; });
  EXPECT_NE(malformed.find("not valid UTF-8"), std::string::npos) << malformed;
  // The byte 0xFF never occurs in UTF-8, so finding it would mean the message had copied the raw
  // nickname.
  EXPECT_EQ(malformed.find('\xFF'), std::string::npos) << "the message itself is valid text";
}

TEST(SimOptions, ListsSplitAtCommasAndNicknamesFallBackToTheBotNames) {
  EXPECT_EQ(SplitList("Rush Road,3,,x"), (std::vector<std::string>{"Rush Road", "3", "", "x"}));
  // Empty text gives one empty item, not an empty list, just as the gap in "3,,x" is kept as an
  // item.
  EXPECT_EQ(SplitList(""), (std::vector<std::string>{""}));
  SimOptions o;
  o.nicknames = {"TwinBot", "TwinBot"};
  EXPECT_EQ(NicknameOf(o, 0), "TwinBot");
  EXPECT_EQ(NicknameOf(o, 1), "TwinBot");
  // Index 2 lies past the two given nicknames, so a bot name is used.
  EXPECT_EQ(NicknameOf(o, 2), "CleoBot");
}

}  // namespace
}  // namespace scramble::sim
