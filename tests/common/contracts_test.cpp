// The checked builds (the sanitizer passes) run the standard library's own contracts.

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CheckedBuild, AnOutOfBoundsStringReadAborts) {
#if defined(_GLIBCXX_ASSERTIONS)
  std::string text = "abc";
  volatile std::size_t past = text.size() + 1;
  EXPECT_DEATH((void)text[past], "");
#else
  GTEST_SKIP() << "built without the standard library's checks (only the sanitizer passes have them)";
#endif
}

}  // namespace
