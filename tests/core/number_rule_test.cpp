/*
 * Checks the reading of numbers from text and their narrowing to a float or a 16-bit integer. Many
 * expectations are comparisons rather than listed values: a text fed in pieces must scan as it
 * does whole, and the quick decimal reading must match plainValue. The random texts come from
 * fixed seeds. The narrowing tests sit on the exact values where rounding turns into refusal.
 */
#include "core/number_rule.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace core {
namespace {

// The value is compared by its bytes because == would take -0 for 0 and would find a NaN unequal
// to itself.
bool sameScan(const NumberScan& a, const NumberScan& b) {
  return std::memcmp(&a.value, &b.value, sizeof a.value) == 0 && a.end == b.end && a.hasDigits == b.hasDigits &&
         a.fault == b.fault && a.plain == b.plain;
}

// Feeds a text in pieces of 1 to 7 characters.
NumberScan scanInPieces(std::string_view text, std::mt19937& random, NumberScanner& scanner) {
  // An empty text adds nothing and goes straight to finish(). The caller owns the scanner, so it
  // can still ask for length() and text() afterwards.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t size = std::min<std::size_t>(text.size() - at, random() % 7 + 1);
    scanner.add(text.substr(at, size));
    at += size;
  }
  return scanner.finish();
}

TEST(NumberScan, PlainIsWhatTheProgramWritesAndAPersonTypes) {
  for (const char* plain : {"3", "-9999", "2.5", ".5", "5.", "+1", "-0", "007", "1.234568E+08", "1e-3", "1E5"})
    EXPECT_TRUE(scanNumber(plain).plain) << plain;
  // Not plain does not mean without a value: a scan further down yields 12.5 and is still not
  // plain.
  for (const char* damaged : {"", "3X", "X", "-", ".", "1E", "1E+", "&H1F", "5%", "5!", "1.2.3", "1 2", " 3", "3 ",
                              "\t3", "1D5", "12345678901234567890x"})
    EXPECT_FALSE(scanNumber(damaged).plain) << damaged;
}

TEST(PlainValue, TheSingleOfAPlainTextOnly) {
  const std::pair<const char*, std::optional<float>> cases[] = {
      {"", std::nullopt},  {"X", std::nullopt},  {".", std::nullopt}, {"3 ", std::nullopt}, {"5%", std::nullopt},
      {"1E39", std::nullopt},  // beyond the single
      {"1E400", std::nullopt},  // beyond the double
      {"0", 0.0f},  {"7", 7.0f},  {"-9999", -9999.0f},  {"2.5", 2.5f},  {"4.0000001", 4.0f},  {"1e1", 10.0f},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(plainValue(text), value) << text;
  // -0 == 0 holds, so only the sign bit shows that the minus survived.
  EXPECT_TRUE(std::signbit(*plainValue("-0")));
}

// The quick reading of a table's decimal fields gives plainValue's single,
// bit for bit, or leaves the text to it.
TEST(ShortDecimalValue, GivesPlainValuesSingleOrNothing) {
  // A refusal counts as agreement, so this alone would pass if every text were refused; the
  // table's flags pin down which must be taken. The start value -1 cannot come from digits and
  // points, so a result left unwritten is noticed.
  auto agrees = [](const std::string& text) {
    float quick = -1;
    if (!shortDecimalValue(text, quick)) return true;
    const std::optional<float> value = plainValue(text);
    return value && std::memcmp(&quick, &*value, sizeof quick) == 0;
  };
  struct Case {
    const char* text;
    bool quick;
  };
  // The longest texts taken here have 18 digits, and the two with 19 are left to plainValue. Signs
  // and exponents are left to it too, though it accepts them.
  const Case cases[] = {
      {"2", true}, {"2.00", true}, {"3.0", true}, {"1.67", true}, {"4.00000001", true}, {"0.1", true},
      {"2.", true}, {".5", true}, {"0.0", true}, {"04", true}, {"123456789012345", true}, {"12345678901234.5", true},
      {"0.33333333333333", true}, {"999999999999999", true}, {"000000000000001", true},
      {"1234567890123456", true}, {"1.6666666666666667", true}, {"0.000000000000001", true},
      {"3.3333333333333335", true}, {"999999999999999999", true}, {"0.30000000000000004", true},
      {"1234567890123456789", false}, {"1.666666666666666667", false}, {"1.66666666666666667", true},
      {"-0", false}, {"+1", false}, {"1e0", false}, {"1E1", false}, {" 2", false}, {"2 ", false}, {"2\r", false},
      {"", false}, {".", false}, {"..", false}, {"1.2.3", false}, {"NA", false}, {"1,5", false}, {"2d0", false},
      {"&H1", false}, {"2!", false}};
  for (const Case& c : cases) {
    float value = -1;
    EXPECT_EQ(shortDecimalValue(c.text, value), c.quick) << c.text;
    EXPECT_TRUE(agrees(c.text)) << c.text;
  }
  // Every text of up to eight digits and points, and long ones at random.
  std::mt19937 random(30);
  const char alphabet[] = "0123456789.";
  for (int trial = 0; trial < 200000; ++trial) {
    // The first half of the trials has 1 to 8 characters, the second up to 20, which passes the
    // 18-digit limit.
    const std::size_t length = 1 + random() % (trial < 100000 ? 8 : 20);
    std::string text;
    // Index 10 is the point. The second and third characters draw from all 11; elsewhere the point
    // is possible only one time in four, so most texts keep few points and stay numbers.
    for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % (i == 1 || i == 2 ? 11 : 10 + (random() % 4 == 0))];
    ASSERT_TRUE(agrees(text)) << text;
  }
}

TEST(NumberScanner, FedInPiecesGivesWhatTheWholeTextGives) {
  const std::string many(200000, '0');
  // No expected values are given, only that both readings agree. The long runs put a sign, point,
  // exponent or suffix far from the digits that matter; the short ones include the integer limits
  // and one above, such as 32767% and 32768%.
  std::vector<std::string> texts = {
      many + "5",  "1" + many,  "." + many + "1",  "-" + std::string(200000, '9') + "%",
      many + "%",  many + ".%",  "1" + many + "E-32767",  "1E" + std::string(200000, '9'),
      "1E-" + many + "3",  "1" + many + "." + many + "E-200000",  "." + many + "1E" + many + "7",
      std::string(200000, '\t') + "7",  "&H" + many + "FF",  "&H" + std::string(200000, 'F'),
      "&O" + many + "17%",  "&-" + many + "7&",  "123456789012345678901234567890",  "1234567890123456789%",
      "99999999999999999999&",  "-&H5",  "-.E%",  "&",  "&H",  "&8",  "0.0E0%",  "-0",  "2147483647&",
      "2147483648&",  "32767%",  "32768%",  "1.5#",  "3X",  "X",  "",  " 1 2 3 ",  "\r&H10",  "12 x",
  };
  std::mt19937 random(1990);
  const std::string alphabet = "000112345789..EeDd+-&HhOo%!# \t\r\nFX";
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (std::size_t n = random() % 30; n > 0; --n) text += alphabet[random() % alphabet.size()];
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    const std::string shown = text.size() > 60 ? text.substr(0, 30) + "..." + text.substr(text.size() - 20) : text;
    // Keeps 16 characters, far fewer than many texts have, so the number cannot depend on the kept
    // text.
    NumberScanner scanner(16);
    const NumberScan pieces = scanInPieces(text, random, scanner);
    ASSERT_TRUE(sameScan(pieces, scanNumber(text))) << shown;
    EXPECT_EQ(scanner.length(), text.size()) << shown;
    EXPECT_EQ(scanner.text(), std::string_view(text).substr(0, 16)) << "only the first characters are kept";
  }
}

TEST(NumberScanner, PassedCharactersStandInTheTextButNotInTheNumber) {
  NumberScanner scanner(8);
  scanner.add("1");
  scanner.pass('\0');
  scanner.add("2.5");
  const NumberScan scan = scanner.finish();
  EXPECT_EQ(scan.value, 12.5);
  EXPECT_FALSE(scan.plain);
  // The literal is split because "\02" would be one octal escape, and the length is given because
  // the text would otherwise end at the null.
  EXPECT_EQ(scanner.text(), std::string_view("1\0" "2.5", 5));
  EXPECT_EQ(scanner.length(), 5u);
}

TEST(ToSingle, RefusesMagnitudesBeyondTheFloat) {
  // Halfway between FLT_MAX and 2^128, where ties-to-even goes up to infinity. The next double
  // towards zero still rounds to FLT_MAX.
  const double roundsToInfinity = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
  EXPECT_FALSE(toSingle(roundsToInfinity).has_value());
  EXPECT_FALSE(toSingle(-roundsToInfinity).has_value());
  EXPECT_FALSE(toSingle(1e39).has_value());
  EXPECT_FALSE(toSingle(DBL_MAX).has_value());
  EXPECT_FALSE(toSingle(std::numeric_limits<double>::infinity()).has_value());
  EXPECT_EQ(toSingle(std::nextafter(roundsToInfinity, 0.0)), FLT_MAX);
  EXPECT_EQ(toSingle(-std::nextafter(roundsToInfinity, 0.0)), -FLT_MAX);
  EXPECT_EQ(toSingle(static_cast<double>(FLT_MAX)), FLT_MAX);
}

TEST(ToSingle, RoundsToTheNearestFloat) {
  EXPECT_EQ(toSingle(4.0000001), 4.0f);
  EXPECT_EQ(toSingle(1.0 + std::ldexp(1.0, -24)), 1.0f);  // a tie goes to even
  // Halfway between 1 + 2^-23 and 1 + 2^-22; the second has the even last bit, so this tie goes
  // up.
  EXPECT_EQ(toSingle(1.0 + 3 * std::ldexp(1.0, -24)), 1.0f + std::ldexp(1.0f, -22));
  EXPECT_EQ(toSingle(1.0 / 3.0), 1.0f / 3.0f);
  EXPECT_EQ(toSingle(-9999.0), -9999.0f);
  // Too small is no refusal: the result is a zero.
  EXPECT_EQ(toSingle(1e-50), 0.0f);
  EXPECT_EQ(toSingle(1e-45), std::numeric_limits<float>::denorm_min());
}

TEST(RoundToInteger, EmptyOutsideTheSixteenBitRange) {
  // The tie goes to the even 32768, which is out of range, while -32768.5 goes to the even -32768
  // and is accepted.
  EXPECT_FALSE(roundToInteger(32767.5).has_value());
  EXPECT_FALSE(roundToInteger(32768.0).has_value());
  EXPECT_FALSE(roundToInteger(-32768.6).has_value());
  EXPECT_FALSE(roundToInteger(-32769.0).has_value());
  EXPECT_FALSE(roundToInteger(1e10).has_value());
  EXPECT_FALSE(roundToInteger(std::numeric_limits<double>::quiet_NaN()).has_value());
  EXPECT_FALSE(roundToInteger(-std::numeric_limits<double>::infinity()).has_value());
}

TEST(RoundToInteger, NearestWithHalvesToEven) {
  EXPECT_EQ(roundToInteger(2.5), 2);
  EXPECT_EQ(roundToInteger(3.5), 4);
  EXPECT_EQ(roundToInteger(2.6), 3);
  EXPECT_EQ(roundToInteger(2.4), 2);
  EXPECT_EQ(roundToInteger(-2.5), -2);
  EXPECT_EQ(roundToInteger(-3.5), -4);
  EXPECT_EQ(roundToInteger(-2.6), -3);
  EXPECT_EQ(roundToInteger(0.5), 0);
  EXPECT_EQ(roundToInteger(-0.5), 0);
  // The largest double below one half: adding 0.5 and rounding down would give 1.
  EXPECT_EQ(roundToInteger(0.49999999999999994), 0);
  EXPECT_EQ(roundToInteger(90.0), 90);
  EXPECT_EQ(roundToInteger(32767.4), 32767);
  EXPECT_EQ(roundToInteger(-32768.5), -32768);
  EXPECT_EQ(roundToInteger(-32768.0), -32768);
}

}  // namespace
}  // namespace core
