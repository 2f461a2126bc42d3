// UTF-8 text: what counts as one character, what is malformed, and what is blank.

#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace scramble::utf8 {
namespace {

// Pins down how UTF-8 text is repaired, measured, cut and classified. The tests share one rule: a
// well-formed sequence is one character, and a malformed byte is a character of its own. Sanitize
// turns each such byte into kBad, while Prefix and PopBack count it but leave the remaining bytes
// as they were.
const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8, MalformedBytesBecomeOneReplacementEach) {
  struct Case {
    std::string in;
    std::string out;
    std::size_t length;
  };
  for (const Case& c : {
           Case{"plain", "plain", 5},
           Case{"\xC3\xA9", "\xC3\xA9", 1},                       // é
           Case{"\xF0\x9F\x99\x82", "\xF0\x9F\x99\x82", 1},       // an emoji, four bytes
           Case{"\xFF", kBad, 1},
           Case{"\xC3", kBad, 1},                                 // cut short at the end
           Case{"\xE2\x82", kBad + kBad, 2},
           Case{"\xE2\x41", kBad + "A", 2},                       // a lead without its tail
           Case{"\xC0\xAF", kBad + kBad, 2},                      // overlong '/'
           Case{"\xED\xA0\x80", kBad + kBad + kBad, 3},           // a surrogate half
           Case{"\xF4\x90\x80\x80", kBad + kBad + kBad + kBad, 4},  // past U+10FFFF
           Case{std::string("a\0b", 3), std::string("a\0b", 3), 3},
       }) {
    EXPECT_EQ(Sanitize(c.in), c.out) << c.in;
    // Length is taken on the raw input yet matches the repaired text: E2 82 counts 2, and Sanitize
    // gives two replacements.
    EXPECT_EQ(Length(c.in), c.length) << c.in;
    // Valid means that Sanitize would change nothing, so the expected value is derived from the
    // row.
    EXPECT_EQ(IsValid(c.in), c.in == c.out) << c.in;
    EXPECT_TRUE(IsValid(Sanitize(c.in))) << c.in;
  }
}

TEST(Utf8, TruncateAndPopBackWorkInWholeCharacters) {
  std::string s = "a\xC3\xA9\xF0\x9F\x99\x82z";
  // The text has 8 bytes but 4 characters, so keeping 3 drops just the z and leaves 7 bytes.
  Truncate(s, 3);
  EXPECT_EQ(s, "a\xC3\xA9\xF0\x9F\x99\x82");
  PopBack(s);
  EXPECT_EQ(s, "a\xC3\xA9");
  Truncate(s, 10);
  EXPECT_EQ(s, "a\xC3\xA9");
  std::string malformed = "a\xE2\x82";  // two malformed bytes: two characters
  PopBack(malformed);
  EXPECT_EQ(malformed, "a\xE2");
  std::string empty;
  PopBack(empty);
  EXPECT_EQ(empty, "");
}

TEST(Utf8, PrefixCountsCharactersNotBytes) {
  const std::string twelveCjk = "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E\xE3\x81\xA8"
                                "\xE8\x8A\xB1\xE5\xAD\x90\xE3\x81\xA8\xE6\xA1\x9C\xE3\x81\xA8"
                                "\xE6\xA2\x85\xE5\xAD\x90";  // 12 characters, 36 bytes
  EXPECT_EQ(Length(twelveCjk), 12u);
  EXPECT_EQ(Prefix(twelveCjk, 12), twelveCjk);
  EXPECT_EQ(Prefix(twelveCjk, 2), "\xE5\xB1\xB1\xE7\x94\xB0");
  EXPECT_EQ(Prefix("ab", 5), "ab");
  EXPECT_EQ(Prefix("a\xFF\xFF", 2), "a\xFF");  // a malformed byte is one character
}

TEST(Utf8, BlankIsEmptyOrOnlyWhiteSpace) {
  struct Case {
    std::string text;
    bool blank;
  };
  // The two-byte space C2 A0 is blank, the three-byte E3 80 80 is not, and a malformed byte counts
  // as content.
  for (const Case& c : {Case{"", true}, Case{" \t\r\n", true}, Case{"\xC2\xA0\xC2\xA0 ", true},
                        Case{" a ", false}, Case{"\xFF", false}, Case{"\xE3\x80\x80", false}}) {
    EXPECT_EQ(IsBlank(c.text), c.blank) << c.text;
  }
}

TEST(Utf8, AppendEncodesOnlyRealCodePoints) {
  std::string out;
  Append(out, U'é');
  // A surrogate, and below it the value just past the last code point, each add one replacement
  // instead of being dropped.
  Append(out, 0xD800);
  Append(out, 0x110000);
  EXPECT_EQ(out, "\xC3\xA9" + kBad + kBad);
}

}  // namespace
}  // namespace scramble::utf8
