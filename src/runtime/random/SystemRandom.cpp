/*
 * Fills buffers from getrandom and takes whatever is still lacking from /dev/urandom.
 */
#include "runtime/random/SystemRandom.h"

#include <sys/random.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace scramble {

bool FillSystemRandom(void* out, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t done = 0;
  while (done < size) {
    // May deliver fewer bytes than asked, so the loop continues after those already written; a
    // call interrupted by a signal is repeated, and other errors lead to the device file.
    const ssize_t n = getrandom(bytes + done, size - done, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
  if (done == size) return true;
  // Kernels without getrandom: the device file.
  std::FILE* device = std::fopen("/dev/urandom", "rb");
  if (!device) return false;
  const bool ok = std::fread(bytes + done, 1, size - done, device) == size - done;
  std::fclose(device);
  return ok;
}

std::uint64_t SystemRandomU64() {
  std::uint64_t value = 0;
  if (!FillSystemRandom(&value, sizeof value)) {
    std::fprintf(stderr, "the operating system gave no random bytes\n");
    // Ends the process in every build, as abort does not depend on NDEBUG.
    std::abort();
  }
  return value;
}

}  // namespace scramble
