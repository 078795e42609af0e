/*
 * Checks the two parsers of numeric option values: a text must match as a whole, and anything else
 * gives nullopt and not a partial value.
 */
#include "program/option_number.h"

#include <gtest/gtest.h>

#include <optional>

namespace program {
namespace {

TEST(OptionNumber, RefusesAllButDecimalDigitsWithAPoint) {
  // Several of these, such as " 6", "6e1", "0x40" and "inf", are forms strtod would accept; the
  // full-width five is a digit but not an ASCII one.
  for (const char* text : {"", ".", "..", "1.2.3", " 6", "6 ", " 6e1", "6e1", "1E2", "+4", "-4", "-0", "0x40", "0x10",
                           "inf", "nan", "1,5", "５", "4x", "x4", "1_000", "\t1"})
    EXPECT_EQ(optionNumber(text), std::nullopt) << "[" << text << "]";
}

TEST(OptionNumber, TakesDigitsWithAnOptionalPoint) {
  const std::pair<const char*, double> cases[] = {
      {"0", 0}, {"50", 50}, {"007", 7}, {"12.5", 12.5}, {".5", 0.5}, {"50.", 50}, {"63.25", 63.25},
      {"00000000000000000000000000000001", 1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(optionNumber(text), value) << text;
}

TEST(OptionNumber, TooLargeForADoubleIsRefused) {
  // 400 nines exceed the largest double, about 1.8e308, while 1e300 with its 301 digits still
  // fits.
  EXPECT_EQ(optionNumber(std::string(400, '9')), std::nullopt);
  EXPECT_EQ(optionNumber("1" + std::string(300, '0')), 1e300);
}

TEST(OptionWholeNumber, DigitsAlone) {
  EXPECT_EQ(optionWholeNumber("15"), 15);
  EXPECT_EQ(optionWholeNumber("0080"), 80);
  for (const char* text : {"1.5", "15.", ".5", "", "+15", "-0", "0x10", " 15"})
    EXPECT_EQ(optionWholeNumber(text), std::nullopt) << "[" << text << "]";
}

}  // namespace
}  // namespace program
