#pragma once
/// The operating system's random source (getrandom, else /dev/urandom): for what must differ
/// between installs and processes (account identifiers, the seed of a game that was given
/// none), never for anything a match must repeat.

#include <cstddef>
#include <cstdint>

namespace scramble {

/// Fills `size` bytes at `out`; false when the system gave none (practically never).
bool FillSystemRandom(void* out, std::size_t size);

/// 64 bits from the system's source. Asserts when there is none: an install without it cannot
/// make an identifier of its own.
std::uint64_t SystemRandomU64();

}  // namespace scramble
