// The nickname rule that the nickname screen, the room server and the backend share.

#include "platform/nickname.h"

#include <gtest/gtest.h>

#include <string>

namespace scramble::nickname {
namespace {

const std::string kTwelveCjk =
    "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E\xE8\x8A\xB1\xE5\xAD\x90\xE6\xA1\x9C\xE6\xA2\x85"
    "\xE6\x9D\xBE\xE7\xAB\xB9\xE9\xB6\xB4\xE4\xBA\x80";
const std::string kTwelveEmoji = [] {
  std::string s;
  for (int i = 0; i < 12; ++i) s += "\xF0\x9F\x98\x80";  // 48 bytes, the most a nickname takes
  return s;
}();

TEST(Nickname, CountsCharactersAndRefusesWhatCannotBeShownAsText) {
  struct Case {
    std::string name;
    bool form;      // what any receiver takes
    bool nickname;  // what the nickname screen takes
  };
  for (const Case& c : {
           Case{"", true, false},
           Case{"ab", true, false},
           Case{"abc", true, true},
           Case{"abcdefghijkl", true, true},
           Case{"abcdefghijklm", false, false},
           Case{kTwelveCjk, true, true},
           Case{kTwelveCjk + "x", false, false},
           Case{kTwelveEmoji, true, true},
           Case{"   ", true, false},
           Case{"Ada\xFF", false, false},          // a byte that starts nothing
           Case{"Ada\xC0\xAF", false, false},      // an overlong '/'
           Case{"Ada\xED\xA0\x80", false, false},  // a surrogate half
           Case{"Ada\nBob", false, false},
           Case{"Ada\x7F", false, false},
           Case{"<size=1000>", true, true},  // markup is text: it is shown literally, not refused
       }) {
    EXPECT_EQ(FormProblem(c.name).empty(), c.form) << c.name;
    EXPECT_EQ(IsNickname(c.name), c.nickname) << c.name;
    if (c.nickname) {
      EXPECT_LE(c.name.size(), kMaxBytes) << c.name;
    }
  }
  EXPECT_EQ(FormProblem("Ada\xFF"), "not valid UTF-8");
  EXPECT_EQ(FormProblem(kTwelveCjk + "x"), "more than 12 characters");
}

// A series of names (the bots of one process) stays a series of distinct nicknames whatever
// its prefix: short prefixes were too short to be taken, long ones cut the number off.
TEST(Nickname, NumberedNamesAreNicknamesAndKeepTheirNumber) {
  struct Case {
    std::string prefix;
    unsigned number;
    std::string name;
  } const cases[] = {
      {"Bot", 7, "Bot7"},      {"B", 1, "B01"},
      {"", 2, "002"},          {"B", 123, "B123"},
      {"Abcdefghijkl", 1, "Abcdefghijk1"}, {"Abcdefghijkl", 30, "Abcdefghij30"},
      {kTwelveCjk, 5, kTwelveCjk.substr(0, 33) + "5"},
  };
  for (const Case& c : cases) {
    const std::string name = Numbered(c.prefix, c.number);
    EXPECT_EQ(name, c.name) << c.prefix << " " << c.number;
    EXPECT_TRUE(IsNickname(name)) << name;
  }
}

}  // namespace
}  // namespace scramble::nickname
