// Rich-text markup: tags, colours, and markup that players type.

#include "platform/ui/RichText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace scramble {
namespace {

using ::testing::ElementsAre;

// Parses small pieces of markup and compares the resulting runs, or the text left once tags are
// removed, with expected values. This helper builds the expected runs; its defaults stand for
// unstyled text: no colour, not bold, not italic, and size 0 where no size tag applies. Tables of
// cases drive the colour functions, and the last tests wrap typed text with Plain and parse it
// back between other tags to see that it stays literal and leaves the surrounding style intact.
TextRun Styled(std::string text, std::optional<Color> color = std::nullopt, bool bold = false,
            bool italic = false, int size = 0) {
  return TextRun{std::move(text), color, bold, italic, size};
}

const Color kRed{1, 0, 0, 1};

TEST(RichText, TagsSplitTheTextIntoStyledRuns) {
  // The newline before the first tag becomes an unstyled run of its own, and nothing is produced
  // between the adjacent closing and opening colour tags.
  EXPECT_THAT(RichText::Parse("\n<color=#FF0000>bob: </color><color=#00FF00>hi</color>"),
              ElementsAre(Styled("\n"), Styled("bob: ", kRed), Styled("hi", Color{0, 1, 0, 1})));
  // Tags nest by adding to the style: "both" is bold and italic. The lone space is a separate run
  // because the style differs on both sides of it.
  EXPECT_THAT(RichText::Parse("<b>bold <i>both</i></b> <size=20>big</size>"),
              ElementsAre(Styled("bold ", {}, true), Styled("both", {}, true, true), Styled(" "),
                          Styled("big", {}, false, false, 20)));
}

TEST(RichText, MarkupThatIsNotAWellFormedTagIsShownAsItStands) {
  struct Case {
    const char* markup;
    const char* shown;
  };
  // In the row with doubled brackets, the first '<' is text, the <b> after it is a tag, and the
  // last '>' is text, which leaves "<>".
  for (const Case c : {
           Case{"a < b > c", "a < b > c"},
           Case{"<u>under</u>", "<u>under</u>"},            // not a tag we know
           Case{"<color=#GG0000>x</color>", "<color=#GG0000>x</color>"},
           Case{"<size=-3>x</size>", "<size=-3>x</size>"},
           Case{"<b>x</i></b>", "x</i>"},                    // closes something not open
           Case{"</color>lone", "</color>lone"},
           Case{"<b>unclosed", "unclosed"},                  // open to the end
           Case{"<<b>>", "<>"},
           Case{"", ""},
       }) {
    EXPECT_EQ(RichText::Strip(c.markup), c.shown) << c.markup;
  }
  // Strip cannot show style, so Parse confirms that the unclosed tag still makes its text bold.
  EXPECT_THAT(RichText::Parse("<b>unclosed"), ElementsAre(Styled("unclosed", {}, true)));
}

TEST(RichText, NestingIsBoundedAndHostileInputStaysLinear) {
  std::string deep;
  // The first kMaxDepth tags open and vanish; the five beyond the limit remain as text in front of
  // the x.
  for (int i = 0; i < RichText::kMaxDepth + 5; ++i) deep += "<b>";
  deep += "x";
  // The tags past the limit are shown as text; nothing overflows.
  EXPECT_EQ(RichText::Strip(deep), "<b><b><b><b><b>x");

  // A parser that searched to the end for '>' from each '<' would take about 20 billion steps
  // here, so a quadratic scan shows up as a very slow test.
  const std::string angles(200000, '<');
  EXPECT_EQ(RichText::Strip(angles), angles);
  std::string unterminated;
  for (int i = 0; i < 50000; ++i) unterminated += "<color=";
  EXPECT_EQ(RichText::Strip(unterminated), unterminated);
}

TEST(RichText, ColoursParseFromHexAndNames) {
  struct Case {
    const char* text;
    std::optional<Color> color;
  };
  // In the short forms each digit is doubled, so the alpha digit 8 becomes 0x88, or 136/255. Names
  // are case-sensitive, and five digits fit no form.
  for (const Case& c : {
           Case{"#FF0000", kRed},
           Case{"#ff000080", Color{1, 0, 0, 128 / 255.0f}},
           Case{"#F00", kRed},
           Case{"#F008", Color{1, 0, 0, 0x88 / 255.0f}},
           Case{"red", kRed},
           Case{"white", Color{1, 1, 1, 1}},
           Case{"#12345", std::nullopt},
           Case{"#", std::nullopt},
           Case{"Red", std::nullopt},
           Case{"", std::nullopt},
       }) {
    EXPECT_EQ(RichText::ParseColor(c.text), c.color) << c.text;
  }
}

TEST(RichText, HtmlDigitsRoundAndClampEachChannel) {
  struct Case {
    Color color;
    const char* digits;
  };
  // Half of 255 is 127.5, which rounds to 128 (80 in hex). Out-of-range channels are clamped
  // first, NaN becomes 00, and alpha is left out of the digits.
  for (const Case& c : {
           Case{Color{1, 0, 0, 1}, "FF0000"},
           Case{Color{0.5f, 0.25f, 0.0019f, 1}, "804000"},  // 127.5 rounds up, 0.48 down
           Case{Color{2, -1, 0.999f, 0}, "FF00FF"},
           Case{Color{std::nanf(""), 0, 0, 1}, "000000"},
       }) {
    EXPECT_EQ(RichText::ToHtmlRGB(c.color), c.digits);
  }
}

TEST(RichText, APlainRunShowsWhatItHoldsLiterallyInTheStyleAroundIt) {
  struct Case {
    const char* typed;
  };
  for (const Case c : {
           Case{"<size=300>huge</size>"},
           Case{"<color=#000000>dark"},
           Case{"</color></plain><b>out"},
           Case{"<plain=2>ab<b>x</b>"},  // a run cannot be widened from inside
           Case{""},
       }) {
    // The bold "ok" after the typed text shows that the parser resumes reading tags exactly where
    // the plain run ends.
    const std::string markup = "<color=#FF0000>" + RichText::Plain(c.typed) + "</color> <b>ok</b>";
    const std::vector<TextRun> runs = RichText::Parse(markup);
    ASSERT_FALSE(runs.empty()) << c.typed;
    // Empty input leaves no typed text at the front to compare, so just the checks on the tail and
    // the stripped text apply.
    if (*c.typed) {
      EXPECT_EQ(runs.front(), Styled(c.typed, kRed)) << c.typed;
    }
    EXPECT_EQ(runs.back(), Styled("ok", {}, true)) << c.typed;
    EXPECT_EQ(RichText::Strip(markup), std::string(c.typed) + " ok");
  }
}

TEST(RichText, APlainRunCutShortTakesTheRestOfTheMarkupAsText) {
  // The count of 50 is larger than the 8 characters left, so the run stops at the end of the
  // markup, still in the bold style around it.
  EXPECT_THAT(RichText::Parse("<b><plain=50><i>x</i>"), ElementsAre(Styled("<i>x</i>", {}, true)));
  EXPECT_EQ(RichText::Strip("<plain=x>a"), "<plain=x>a");
  EXPECT_EQ(RichText::Strip("<plain=-1>a"), "<plain=-1>a");
}

}  // namespace
}  // namespace scramble
