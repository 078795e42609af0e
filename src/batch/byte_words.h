#pragma once
// Eight bytes at a time: a word of bytes in the order they lie, and tests of
// all its bytes at once.

#include <bit>
#include <cstdint>
#include <cstring>

namespace batch {

inline constexpr std::uint64_t ONES = 0x0101010101010101;
inline constexpr std::uint64_t LOW_SEVEN = 0x7F7F7F7F7F7F7F7F;

/// The high bit of each byte of the word that equals the byte of the pattern,
/// exactly: no carry crosses from one byte to the next.
inline std::uint64_t equalBytes(std::uint64_t word, std::uint64_t pattern) {
  const std::uint64_t x = word ^ pattern;
  return ~(((x & LOW_SEVEN) + LOW_SEVEN) | x | LOW_SEVEN);
}

/// The eight bytes at bytes as a word whose lowest byte is the first.
inline std::uint64_t wordAt(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

}  // namespace batch
