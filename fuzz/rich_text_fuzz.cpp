// Feeds arbitrary bytes to the rich-text parser and the UTF-8 helpers, as a chat message or a
// typed name would, and checks what must hold for any input.

#include "platform/ui/RichText.h"
#include "platform/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace scramble;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // Parsing only removes tags: the shown text is never longer than the markup, and it is the
  // runs' texts one after the other.
  const auto runs = RichText::Parse(input);
  std::string joined;
  for (const TextRun& run : runs) {
    Check(!run.text.empty());
    joined += run.text;
  }
  Check(joined.size() <= input.size());
  Check(joined == RichText::Strip(input));

  // Sanitising keeps one character per decoded unit and is idempotent.
  const std::string clean = utf8::Sanitize(input);
  Check(utf8::Length(clean) == utf8::Length(input));
  Check(utf8::Sanitize(clean) == clean);

  std::string cut = clean;
  const std::size_t keep = size % 7;
  utf8::Truncate(cut, keep);
  Check(utf8::Length(cut) == std::min(keep, utf8::Length(clean)));
  if (!cut.empty()) {
    const std::size_t before = utf8::Length(cut);
    utf8::PopBack(cut);
    Check(utf8::Length(cut) == before - 1);
  }
  return 0;
}
