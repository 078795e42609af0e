#include "batch/formats/stat_output.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "core/number_text.h"

namespace batch {
namespace {

// The definition: the shortest text of the single, read as a double.
double readBack(float value) {
  const std::string text = core::shortestNumber(value);
  double out = value;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out;
}

void expectSame(float value) {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(shortestDecimal(value)), std::bit_cast<std::uint64_t>(readBack(value)))
      << core::shortestNumber(value);
}

TEST(ShortestDecimal, TheDoubleOfTheShortestText) {
  // Means and indices as scores have them: totals over counts.
  for (int count = 1; count <= 90; ++count)
    for (int total = 0; total <= 4 * count; ++total) expectSame(static_cast<float>(total) / static_cast<float>(count));
  // Edges: zero of both signs, whole numbers, exponents in and out of the quick reading, the largest and
  // smallest singles, infinities.
  for (float value : {0.0f, -0.0f, 0.1f, -2.5f, 7.0f, 999.0f, 1000.0f, 123456789.0f, 1e-5f, 1e-7f, 3.4e-22f, 1e-23f,
                      1e-30f, 1e20f, 1e22f, 1e23f, 3.4028235e38f, 1.4e-45f, -1.17549435e-38f,
                      std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
    expectSame(value);
  // Any bits (NaNs aside).
  std::mt19937 random(30);
  for (int trial = 0; trial < 200000; ++trial) {
    const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (value == value) expectSame(value);
  }
}

}  // namespace
}  // namespace batch
