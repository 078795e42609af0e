#include "core/number_text.h"

#include "core/number_rule.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace core {
namespace {

// In the expected texts a trailing or leading blank is written out; the text
// is always: sign position, digits, one blank.

TEST(NumberText, ZeroAndSignPosition) {
  EXPECT_EQ(formatNumberText(0.0f), " 0 ");
  EXPECT_EQ(formatNumberText(-0.0f), " 0 ");
  EXPECT_EQ(formatNumberText(4.0f), " 4 ");
  EXPECT_EQ(formatNumberText(-9999.0f), "-9999 ");
  EXPECT_EQ(formatNumberText(-0.25f), "-.25 ");
  EXPECT_EQ(formatNumberText(-12345678.0f), "-1.234568E+07 ");
}

TEST(NumberText, PlainForm) {
  EXPECT_EQ(formatNumberText(12.0f), " 12 ");
  EXPECT_EQ(formatNumberText(90.0f), " 90 ");
  EXPECT_EQ(formatNumberText(2.5f), " 2.5 ");
  EXPECT_EQ(formatNumberText(0.5f), " .5 ");
  EXPECT_EQ(formatNumberText(0.05f), " .05 ");
  EXPECT_EQ(formatNumberText(4.0f / 3.0f), " 1.333333 ");
  EXPECT_EQ(formatNumberText(2.0f / 3.0f), " .6666667 ");
  EXPECT_EQ(formatNumberText(11.0f / 12.0f), " .9166667 ");
  EXPECT_EQ(formatNumberText(0.0123456f), " .0123456 ");
  EXPECT_EQ(formatNumberText(0.00001f), " .00001 ");
  EXPECT_EQ(formatNumberText(0.0000001f), " .0000001 ");
  EXPECT_EQ(formatNumberText(1234567.0f), " 1234567 ");
  EXPECT_EQ(formatNumberText(9999999.0f), " 9999999 ");
  EXPECT_EQ(formatNumberText(1200000.0f), " 1200000 ");
  EXPECT_EQ(formatNumberText(0.3f), " .3 ");
  EXPECT_EQ(formatNumberText(100.0f), " 100 ");
}

TEST(NumberText, ExponentForm) {
  EXPECT_EQ(formatNumberText(1.0f / 12.0f), " 8.333334E-02 ");
  EXPECT_EQ(formatNumberText(1.0f / 13.0f), " 7.692308E-02 ");
  EXPECT_EQ(formatNumberText(0.01234567f), " 1.234567E-02 ");
  EXPECT_EQ(formatNumberText(0.00000001f), " 1E-08 ");
  EXPECT_EQ(formatNumberText(12345678.0f), " 1.234568E+07 ");
  EXPECT_EQ(formatNumberText(10000000.0f), " 1E+07 ");
  EXPECT_EQ(formatNumberText(10000001.0f), " 1E+07 ");
  EXPECT_EQ(formatNumberText(16777216.0f), " 1.677722E+07 ");
  EXPECT_EQ(formatNumberText(1e10f), " 1E+10 ");
  EXPECT_EQ(formatNumberText(1e-10f), " 1E-10 ");
  EXPECT_EQ(formatNumberText(0.00000012f), " 1.2E-07 ");
}

TEST(NumberText, RangeLimits) {
  EXPECT_EQ(formatNumberText(FLT_MAX), " 3.402823E+38 ");
  EXPECT_EQ(formatNumberText(-FLT_MAX), "-3.402823E+38 ");
  EXPECT_EQ(formatNumberText(FLT_MIN), " 1.175494E-38 ");
  EXPECT_EQ(formatNumberText(std::nextafter(FLT_MIN, 0.0f)), " 1.175494E-38 ");  // largest subnormal
  EXPECT_EQ(formatNumberText(std::numeric_limits<float>::denorm_min()), " 1.401298E-45 ");
  EXPECT_EQ(formatNumberText(-std::numeric_limits<float>::denorm_min()), "-1.401298E-45 ");
  EXPECT_EQ(formatNumberText(3 * std::numeric_limits<float>::denorm_min()), " 4.203895E-45 ");
}

TEST(NumberText, CarryOutOfTheFirstDigit) {
  EXPECT_EQ(formatNumberText(9.99999975e-05f), " .0001 ");
  EXPECT_EQ(formatNumberText(9.99999968e+37f), " 1E+38 ");
  EXPECT_EQ(formatNumberText(0.99999994f), " .9999999 ");  // eighth digit 4: no carry
  EXPECT_EQ(formatNumberText(999999.94f), " 999999.9 ");
}

// A 16-digit form whose eighth digit is a 5 followed by zeros (an exact tie)
// rounds up, where rounding the value half-to-even would keep the seventh digit.
TEST(NumberText, EighthDigitFiveRoundsUp) {
  EXPECT_EQ(formatNumberText(10000005.0f), " 1.000001E+07 ");
  EXPECT_EQ(formatNumberText(0.00048828125f), " 4.882813E-04 ");
  EXPECT_EQ(formatNumberText(0.017578125f), " 1.757813E-02 ");
  EXPECT_EQ(formatNumberText(524288.25f), " 524288.3 ");
  EXPECT_EQ(formatNumberText(2097152.5f), " 2097153 ");
  EXPECT_EQ(formatNumberText(123456.75f), " 123456.8 ");
  EXPECT_EQ(formatNumberText(-4194304.5f), "-4194305 ");
  EXPECT_EQ(formatNumberText(16777215.0f), " 1.677722E+07 ");
}

// An independent reading of the rule: printf's 16 digits, rounded half up in
// integer arithmetic, must be the value that the NumberText reads back as.
double sevenDigitValue(float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15e", std::fabs(static_cast<double>(value)));
  char* e = std::strchr(buffer, 'e');
  int exponent = std::atoi(e + 1);
  *e = '\0';
  std::string digits;
  for (char* p = buffer; *p; ++p)
    if (*p != '.') digits.push_back(*p);
  uint64_t sixteen = std::strtoull(digits.c_str(), nullptr, 10);
  uint64_t seven = (sixteen + 500000000u) / 1000000000u;  // may be 10000000 after a carry
  std::snprintf(buffer, sizeof buffer, "%" PRIu64 "e%d", seven, exponent - 6);
  return std::strtod(buffer, nullptr);
}

TEST(NumberText, RandomFloatsReadBackAsTheirSevenDigitRounding) {
  std::mt19937 random(20240607);
  int checked = 0;
  for (int i = 0; i < 300000; ++i) {
    uint32_t bits = static_cast<uint32_t>(random());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value) || value == 0) continue;
    std::string text = formatNumberText(value);
    ASSERT_GE(text.size(), 3u) << text;
    ASSERT_LE(text.size(), 14u) << text;
    ASSERT_EQ(text.back(), ' ') << text;
    ASSERT_EQ(text.front(), value < 0 ? '-' : ' ') << text;
    double readBack = std::strtod(text.c_str() + 1, nullptr);
    ASSERT_EQ(readBack, sevenDigitValue(value)) << "value " << value << " text '" << text << "'";
    ++checked;
  }
  EXPECT_GT(checked, 290000);
}

// A NumberText read back by the text-to-number rule and rounded to single
// precision is a value with the same NumberText: what the program saves, it
// loads as it was shown. Floats of every kind: random bit patterns (all
// magnitudes and signs), subnormals, and the largest floats.
TEST(NumberText, ReadBackAndRoundedToSingleGivesTheSameText) {
  std::mt19937 random(424242);
  std::uniform_int_distribution<uint32_t> subnormal(1, 0x007FFFFF), top(0x7F000000, 0x7F7FFFFF);
  for (int i = 0; i < 100000; ++i) {
    uint32_t bits = static_cast<uint32_t>(random());
    if (i % 4 == 1) bits = subnormal(random) | (bits & 0x80000000u);
    if (i % 4 == 2) bits = top(random) | (bits & 0x80000000u);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    const std::string text = formatNumberText(value);
    const NumberScan reading = scanNumber(text);
    ASSERT_FALSE(reading.fault.has_value()) << text;
    ASSERT_EQ(reading.end, text.size() - 1) << text;  // all but the trailing blank
    const std::optional<float> single = toSingle(reading.value);
    ASSERT_TRUE(single.has_value()) << text;
    ASSERT_EQ(formatNumberText(*single), text) << "bits " << bits;
  }
}

TEST(TemplateField, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(templateFieldText(0.0f), "0");
  EXPECT_EQ(templateFieldText(-0.0f), "0");
  EXPECT_EQ(templateFieldText(0.4f), "0");
  EXPECT_EQ(templateFieldText(0.49999997f), "0");
  EXPECT_EQ(templateFieldText(0.05f), "0");
  EXPECT_EQ(templateFieldText(-0.4f), "0");
  EXPECT_EQ(templateFieldText(0.5f), "1");
  EXPECT_EQ(templateFieldText(2.5f), "3");
  EXPECT_EQ(templateFieldText(1.4999999f), "1");
  EXPECT_EQ(templateFieldText(-2.5f), "-3");
  EXPECT_EQ(templateFieldText(-1.5f), "-2");
  EXPECT_EQ(templateFieldText(9.0f), "9");
  EXPECT_EQ(templateFieldText(13.0f), "13");
  EXPECT_EQ(templateFieldText(99.5f), "100");
  EXPECT_EQ(templateFieldText(-9999.0f), "-9999");
  EXPECT_EQ(templateFieldText(16777216.0f), "16777216");
  EXPECT_EQ(templateFieldText(1e20f), "100000002004087700000");  // 16-digit form, then zeros
}

TEST(TemplateText, RightAlignsOrWritesPercentAndTheWholeText) {
  EXPECT_EQ(templateText(" (##)", 0.0f), " ( 0)");
  EXPECT_EQ(templateText(" (##)", 9.0f), " ( 9)");
  EXPECT_EQ(templateText(" (##)", 13.0f), " (13)");
  EXPECT_EQ(templateText("   (##)", 9.0f), "   ( 9)");
  EXPECT_EQ(templateText(" (##)", -2.0f), " (-2)");
  EXPECT_EQ(templateText("(##)", 100.0f), "(%100)");
  EXPECT_EQ(templateText(" (##)", -10.0f), " (%-10)");
  EXPECT_EQ(templateText("##", 9.5f), "10");
  EXPECT_EQ(templateText("no field", 9.0f), "no field");
}

TEST(ShortestNumber, ReadsBackAsTheSameSingle) {
  const std::pair<float, const char*> cases[] = {
      {2, "2"}, {1.5f, "1.5"}, {4.0f / 3.0f, "1.3333334"}, {0, "0"}, {23.0f / 13.0f, "1.7692307"}, {0.1f, "0.1"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(shortestNumber(value), text);
}

TEST(ShortestNumber, WholeNumbersAreTheShortestForm) {
  // Whole numbers take a quick path; each must be what the general form gives.
  std::vector<float> values = {-0.0f, -1, 0.5f, 999.5f, 999.99994f, 1000, 1e-45f, 65536, 1e7f};
  for (int n = 0; n < 1100; ++n) values.push_back(static_cast<float>(n));
  for (const float value : values) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    EXPECT_EQ(shortestNumber(value), std::string(buffer, result.ptr)) << value;
  }
}

TEST(ShortestNumber, RememberedTextsAreTheTextsOfTheirOwnValues) {
  // Fractions are remembered by their bits in a small table: values that share
  // a place in it, values asked again, and the longest texts must each get
  // their own text, written within the room promised.
  std::mt19937 random(90);
  std::vector<float> values = {-1.17549435e-38f, -3.4028235e38f, 1e-45f, -0.0f, 1e-7f,
                               std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (int count = 1; count <= 90; ++count)
    for (int total = 0; total <= 360; total += 7) values.push_back(static_cast<float>(total) / static_cast<float>(count));
  for (int i = 0; i < 20000; ++i) {
    const auto bits = static_cast<std::uint32_t>(random());
    values.push_back(std::bit_cast<float>(bits));
  }
  for (int round = 0; round < 2; ++round) {
    for (const float value : values) {
      char expected[32];
      const auto end = std::to_chars(expected, expected + sizeof expected, value).ptr;
      char room[SHORTEST_NUMBER_ROOM + 1];
      std::memset(room, '#', sizeof room);
      const char* const written = writeShortest(room, value);
      ASSERT_EQ(std::string(static_cast<const char*>(room), written), std::string(expected, end)) << "round " << round;
      EXPECT_EQ(room[SHORTEST_NUMBER_ROOM], '#') << "written beyond the room for " << std::string(expected, end);
    }
  }
}

}  // namespace
}  // namespace core
