// Feeds arbitrary bytes to the backend's form reader, as any HTTP client may send them, and
// checks what must hold for any input: a clear refusal, or fields that are valid UTF-8 without
// control characters and that read back the same once written out again.

#include "backend/FormFields.h"
#include "platform/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

/// Every byte %-escaped: the plainest form that must read back as itself.
std::string Escaped(std::string_view text) {
  std::string out;
  char hex[4];
  for (unsigned char c : text) {
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    out += hex;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace scramble;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto fields = backend::ParseForm(body, error);
  if (!fields) {
    Check(!error.empty());
    return 0;
  }
  std::string again;
  for (const auto& [name, value] : *fields) {
    Check(utf8::IsValid(name) && utf8::IsValid(value));
    for (unsigned char c : name + value) Check(c >= 0x20 && c != 0x7F);
    if (!again.empty()) again += '&';
    again += Escaped(name) + "=" + Escaped(value);
  }
  std::string secondError;
  const auto reread = backend::ParseForm(again, secondError);
  Check(reread && *reread == *fields);
  return 0;
}
