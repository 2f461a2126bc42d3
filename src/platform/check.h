#pragma once
/// `SCRAMBLE_CHECK(condition, message)`: a contract that holds in every build.
///
/// Unlike `assert`, it is not compiled out by NDEBUG: a broken contract stops the process at
/// once with the message and where it was checked, instead of going on into undefined
/// behaviour. For invariants whose breach would otherwise be a crash somewhere later or
/// corrupted state; keep it out of inner loops where a plain comparison shows in profiles.

#include <cstdio>
#include <cstdlib>

namespace scramble::detail {

[[noreturn, gnu::noinline]] inline void CheckFailed(const char* condition, const char* message,
                                                      const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", file, line, message, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace scramble::detail

#define SCRAMBLE_CHECK(condition, message) \
  ((condition) ? static_cast<void>(0) : ::scramble::detail::CheckFailed(#condition, message, __FILE__, __LINE__))
