/*
 * Checks how textToNumber turns the start of a text into a double, where it stops and when it
 * fails, with shorter checks of textToNumberOrFail and answersYes. Tables of hand-picked texts pin
 * the exact value, end position and digit flag. Seeded random texts are then compared with strtod
 * and from_chars, which serve as independent references. Two rules shape those comparisons: digits
 * after the 18th significant one do not count, and a magnitude that reaches the largest double is
 * already an overflow.
 */
#include "textio/text_rules.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace textio {
namespace {

// The end position is checked for failures too: it shows how much of the text was taken, including
// the type mark that did not fit.
struct FailingCase {
  std::string text;
  Failure failure;
  std::size_t end;
};

// Both the form and the range of a number decide whether a mark fits. "5.%" and "1E2%" fail
// although 5 and 100 are whole, because a point or an exponent rules out "%". "40000%" fails by
// range, since "%" ends at 32767. "&H80000000&" fails although the same digits without the mark
// read as -2147483648.
TEST(TextToNumber, FailsOnOverflowAndUnmetTypeMarks) {
  const FailingCase cases[] = {
      {"1E400", Failure::Overflow, 5},
      {"1D309", Failure::Overflow, 5},
      {"-2e308", Failure::Overflow, 6},
      {"1.7976931348623157E308", Failure::Overflow, 22},  // the largest double itself
      {"1.797693134862315799E308", Failure::Overflow, 24},  // rounds to the largest double
      {"1E99999999999999999999", Failure::Overflow, 22},  // exponent held, still too large
      {"100000000000000000000000E300", Failure::Overflow, 28},
      {"1.5%", Failure::TypeMismatch, 4},
      {"%", Failure::TypeMismatch, 1},
      {"-%", Failure::TypeMismatch, 2},
      {"40000%", Failure::TypeMismatch, 6},
      {"-32769%", Failure::TypeMismatch, 7},
      {"5.%", Failure::TypeMismatch, 3},
      {"1E2%", Failure::TypeMismatch, 4},
      {"2147483648&", Failure::TypeMismatch, 11},
      {"1.0&", Failure::TypeMismatch, 4},
      {"\r&", Failure::TypeMismatch, 2},  // after a CR, "&" is a type mark, not a prefix
      {"&H10000%", Failure::TypeMismatch, 8},
      {"&H80000000&", Failure::TypeMismatch, 11},
      {"&%", Failure::TypeMismatch, 2},
      {"&H123456789", Failure::Overflow, 11},  // more than 32 bits of digits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    NumberReading r = textToNumber(c.text);
    // An assertion that stops the test, because the next line dereferences the optional.
    ASSERT_TRUE(r.failure.has_value());
    EXPECT_EQ(*r.failure, c.failure);
    // A failed reading gives 0, not the part read so far: "1.5%" must not leave 1.5 behind.
    EXPECT_EQ(r.value, 0.0);
    EXPECT_EQ(r.end, c.end);
  }
}

// hasDigits tells a zero that was written from one that stands for no number: "0.000" and "-" both
// give 0, but only the first has digits.
struct ReadingCase {
  std::string text;
  double value;
  std::size_t end;
  bool hasDigits;
};

// Compares doubles exactly, with no tolerance. Since -0.0 equals 0.0 here, the sign of a zero
// needs a check of its own. The trace names the failing text, as the reported line is the same for
// all tables.
void expectReadings(std::initializer_list<ReadingCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE("text: '" + c.text + "'");
    NumberReading r = textToNumber(c.text);
    EXPECT_FALSE(r.failure.has_value());
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(r.hasDigits, c.hasDigits);
  }
}

// Characters that could belong to a number are taken even when no digit follows, so "-.E-7x" ends
// at 5, before the "x". Digits of an exponent do not set hasDigits.
TEST(TextToNumber, TextWithoutDigitsIsZero) {
  expectReadings({
      {"", 0, 0, false},
      {"abc", 0, 0, false},
      {"-", 0, 1, false},
      {"+", 0, 1, false},
      {".", 0, 1, false},
      {"E5", 0, 2, false},
      {"-.E-7x", 0, 5, false},
      {"  ", 0, 2, false},
  });
}

// The end is the index of the first character not taken: in "1.2.3" the second point stops the
// reading at 3.
TEST(TextToNumber, StopsAtTheFirstCharacterThatCannotContinue) {
  expectReadings({
      {"12abc", 12, 2, true},
      {"1,5", 1, 1, true},
      {"1.2.3", 1.2, 3, true},
      {"12 abc", 12, 2, true},  // blanks after the number are left to the caller
      {"7\"", 7, 1, true},
      {"3X", 3, 1, true},
      {"5%x", 5, 2, true},
  });
}

// Blanks, tabs, CR and LF may stand between any two parts, even between digits, and they count in
// the end position: " 1 2 3" reads as 123 and ends at 6.
TEST(TextToNumber, BlanksAreSkipped) {
  expectReadings({
      {" 1 2 3", 123, 6, true},
      {"\t\n 42", 42, 5, true},
      {"\r5", 5, 2, true},
      {"- 5", -5, 3, true},
      {"1\r\n2", 12, 4, true},
      {"1 . 5", 1.5, 5, true},
      {"1 E 2", 100, 5, true},
      {"1E 5 3", 1e53, 6, true},
      {"5 %", 5, 3, true},
  });
}

// D works like E, and an exponent without digits counts as 0 but is still taken, so "2e+" is 2 and
// ends at 3.
TEST(TextToNumber, SignMantissaAndExponent) {
  expectReadings({
      {"4", 4, 1, true},
      {"+7", 7, 2, true},
      {"-9999", -9999, 5, true},
      {".5", 0.5, 2, true},
      {"5.", 5, 2, true},
      {"5.5", 5.5, 3, true},
      {"00012", 12, 5, true},
      {"0.000", 0, 5, true},
      {"0.05", 0.05, 4, true},
      {"2E", 2, 2, true},
      {"2e+", 2, 3, true},
      {"1E2", 100, 3, true},
      {"1e-2", 0.01, 4, true},
      {"1D2", 100, 3, true},
      {"1d+2", 100, 4, true},
      {"-1.5E+3", -1500, 7, true},
      {"2.5E-1", 0.25, 6, true},
      {"0E99999", 0, 7, true},
  });
  // The value must keep double precision: rounded to single precision, 4.0000001 would become
  // exactly 4 and pass an upper limit of 4.
  EXPECT_GT(textToNumber("4.0000001").value, 4.0);
  // signbit is needed because an equality check cannot tell -0.0 from 0.0. A written "-0" keeps
  // its sign, while a lone "-" gives a plain zero.
  EXPECT_TRUE(std::signbit(textToNumber("-0").value));
  EXPECT_FALSE(std::signbit(textToNumber("-").value));
}

// The size of the whole number decides, not its exponent alone: "0.0001E312" is 1e308 and reads
// well. At the lower end nothing fails: 1E-324 is less than half the smallest denormal and becomes
// 0, while 5E-324 rounds to that denormal.
TEST(TextToNumber, RangeOfTheDouble) {
  expectReadings({
      {"1E308", 1e308, 5, true},
      {"0.0001E312", 1e308, 10, true},
      {"1000E305", 1e308, 8, true},
      {"1.7976931348623157E307", 1.7976931348623157E307, 22, true},
      {"1.797693134862315E308", 1.797693134862315E308, 21, true},
      {"5E-324", std::numeric_limits<double>::denorm_min(), 6, true},
      {"2.2250738585072014E-308", DBL_MIN, 23, true},
      {"1E-324", 0, 6, true},
      {"1E-400", 0, 6, true},
      {"1E-99999999999999999999", 0, 23, true},
      {"123456789012345678E-346", 0, 23, true},
  });
}

TEST(TextToNumber, OnlyEighteenSignificantDigitsCount) {
  // 2^60 + 128 and 2^70 + 2^17 lie halfway to the next double; the digits
  // beyond the 18th would lift them above, but only raise the magnitude.
  EXPECT_EQ(std::strtod("1180591620717411434497", nullptr), std::nextafter(0x1p70, 0x1p71));
  // The first text is cut to 1152921504606847100, below the halfway point 1152921504606847104, so
  // it rounds down to 2^60. The third shows that leading zeros do not use up the 18 digits.
  expectReadings({
      {"1152921504606847105", 1152921504606846976.0, 19, true},
      {"1180591620717411434497", 1180591620717411303424.0, 22, true},
      {"000000001152921504606847105", 1152921504606846976.0, 27, true},
  });
  // Just above 1 + 2^-53; the digits beyond the 18th are dropped, leaving it below.
  std::string aboveHalf = "1.000000000000000111022302462515654042363166809082031251";
  EXPECT_EQ(std::strtod(aboveHalf.c_str(), nullptr), std::nextafter(1.0, 2.0));
  EXPECT_EQ(textToNumber(aboveHalf).value, 1.0);
  // Dropped digits are still consumed, so the end is that of the whole text.
  EXPECT_EQ(textToNumber(aboveHalf).end, aboveHalf.size());
  // Zeros between the point and the first other digit are not counted either. The 19th digit, 9,
  // is dropped without rounding up the 8 before it.
  EXPECT_EQ(textToNumber("0.0000000000000000000000001234567890123456789").value, 1.23456789012345678e-25);
}

// The whole-number marks accept both ends of their signed range: 16 bits for "%", 32 bits for "&".
// The marks "!" and "#" also allow a point or an exponent. The mark counts in the end position.
TEST(TextToNumber, TypeMarks) {
  expectReadings({
      {"5%", 5, 2, true},
      {"-32768%", -32768, 7, true},
      {"32767%", 32767, 6, true},
      {"5!", 5, 2, true},
      {"1.5!", 1.5, 4, true},
      {"1E3#", 1000, 4, true},
      {"40000&", 40000, 6, true},
      {"-2147483648&", -2147483648.0, 12, true},
      {"2147483647&", 2147483647.0, 11, true},
      {"5!%", 5, 2, true},  // only one mark is taken up
  });
}

// Without a letter or with O the digits are octal, so "&18" stops before the 8. Hex values that
// fit 16 bits are read as signed 16-bit numbers: &HFFFF is -1, but &H10000 is 65536. A trailing
// "&" widens the reading, which makes &HFFFF& 65535.
TEST(TextToNumber, PrefixedForms) {
  expectReadings({
      {"&17", 15, 3, true},
      {"&O17", 15, 4, true},
      {"&o17", 15, 4, true},
      {"&18", 1, 2, true},
      {"&H1F", 31, 4, true},
      {"&h1f", 31, 4, true},
      {"&HFFFF", -1, 6, true},
      {"&H8000", -32768, 6, true},
      {"&H7FFF", 32767, 6, true},
      {"&H10000", 65536, 7, true},
      {"&HFFFFFFFF", -1, 10, true},
      {"&H80000000", -2147483648.0, 10, true},
      {"&HFFFF&", 65535, 7, true},
      {"&HFFFF%", -1, 7, true},
      {"&H7FFFFFFF&", 2147483647, 11, true},
      {"&H-1", -1, 4, true},
      {"&H+10", 16, 5, true},
      {"  &H10", 16, 6, true},
      {"&", 0, 1, false},
      {"&H", 0, 2, false},
      {"&HG", 0, 2, false},
      {"& 17", 0, 1, false},  // no blanks in this form
      {"&H1 2", 1, 3, true},
      {"&H1.5", 1, 3, true},
  });
}

// An independent check: decimal texts that strtod reads the same way.
TEST(TextToNumber, RandomDecimalTextsAgreeWithStrtod) {
  std::mt19937 random(1234);
  // At most 18 digits, so none is dropped and strtod sees the same number. The exponents run past
  // both ends of the double's range to reach overflow and underflow.
  std::uniform_int_distribution<int> digitCount(1, 18), digit(0, 9), exponent(-330, 320), coin(0, 1);
  for (int i = 0; i < 50000; ++i) {
    std::string digits;
    int n = digitCount(random);
    for (int k = 0; k < n; ++k) digits.push_back(static_cast<char>('0' + digit(random)));
    // Both ends are included, so the point may come before the first digit or after the last.
    std::size_t point = static_cast<std::size_t>(std::uniform_int_distribution<int>(0, n)(random));
    std::string text = (coin(random) ? "-" : "") + digits.substr(0, point) + "." + digits.substr(point) + "E" +
                       std::to_string(exponent(random));
    double expected = std::strtod(text.c_str(), nullptr);
    NumberReading r = textToNumber(text);
    SCOPED_TRACE("text: " + text);
    // strtod still returns the largest double as a finite value, whereas textToNumber reports it
    // as overflow, hence the comparison with >=.
    if (std::isinf(expected) || std::fabs(expected) >= DBL_MAX) {
      ASSERT_EQ(r.failure, Failure::Overflow);
    } else {
      ASSERT_FALSE(r.failure.has_value());
      ASSERT_EQ(r.value, expected);
      ASSERT_EQ(r.end, text.size());
    }
  }
}

// Plain decimal texts: an optional sign, leading zeros, digits and a point
// anywhere among them, no exponent. `significant` digits follow the zeros, the
// first of them not zero.
std::string plainDecimal(std::mt19937& random, int significant) {
  std::uniform_int_distribution<int> digit(0, 9), nonZero(1, 9), zeros(0, 6), sign(0, 2);
  std::string digits(static_cast<std::size_t>(zeros(random)), '0');
  // A first digit other than zero makes the count of significant digits exact, whatever zeros
  // precede it.
  digits.push_back(static_cast<char>('0' + nonZero(random)));
  for (int k = 1; k < significant; ++k) digits.push_back(static_cast<char>('0' + digit(random)));
  // The point may also fall among the leading zeros: "00712" can become "0.0712" or "007.12".
  const auto point = static_cast<std::size_t>(std::uniform_int_distribution<int>(0, static_cast<int>(digits.size()))(random));
  const char* signs[] = {"", "-", "+"};
  return signs[sign(random)] + digits.substr(0, point) + "." + digits.substr(point);
}

// The text must not be empty, since front() is read. The checks are EXPECT because the ASSERT
// macros cannot be used in a function that returns a value.
double fromChars(const std::string& text) {
  double value = 0;
  const char* first = text.data() + (text.front() == '+' ? 1 : 0);  // from_chars takes no "+"
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
  EXPECT_EQ(error, std::errc()) << text;
  EXPECT_EQ(end, text.data() + text.size()) << text;
  return value;
}

// With at most 18 significant digits every digit counts, and the value is the
// correctly rounded double: exactly what from_chars gives.
TEST(TextToNumber, PlainDecimalsOfUpToEighteenDigitsAreCorrectlyRounded) {
  std::mt19937 random(90);
  std::uniform_int_distribution<int> significant(1, 18);
  for (int i = 0; i < 100000; ++i) {
    const std::string text = plainDecimal(random, significant(random));
    const NumberReading r = textToNumber(text);
    ASSERT_FALSE(r.failure.has_value()) << text;
    ASSERT_EQ(r.value, fromChars(text)) << text;
    ASSERT_EQ(r.end, text.size()) << text;
  }
}

// Beyond 18 significant digits the rest do not count: a digit before the
// point still raises the magnitude (it reads as 0), one after it is dropped,
// with no rounding. The value is that of the text so cut, correctly rounded.
TEST(TextToNumber, PlainDecimalsBeyondEighteenDigitsReadAsTheirFirstEighteen) {
  std::mt19937 random(91);
  std::uniform_int_distribution<int> significant(19, 40);
  int differFromWhole = 0;
  for (int i = 0; i < 100000; ++i) {
    const std::string text = plainDecimal(random, significant(random));
    std::string cut;
    int counted = 0;
    bool afterPoint = false, started = false;
    for (char c : text) {
      if (c == '.') afterPoint = true;
      // Set before the count below, so that the first nonzero digit is itself counted as number
      // one.
      if (c >= '1' && c <= '9') started = true;
      // Only digits from the first nonzero one on advance the counter. With 19 digits,
      // 1234567890123456789. is cut to 1234567890123456780. and 1.234567890123456789 to
      // 1.23456789012345678.
      if (c >= '0' && c <= '9' && started && ++counted > 18) {
        if (!afterPoint) cut.push_back('0');
        continue;
      }
      cut.push_back(c);
    }
    const NumberReading r = textToNumber(text);
    ASSERT_FALSE(r.failure.has_value()) << text;
    ASSERT_EQ(r.value, fromChars(cut)) << text << " cut to " << cut;
    ASSERT_EQ(r.end, text.size()) << text;
    // Counts texts where the dropped digits would have changed the double; without any, this test
    // could not tell the cut from a full reading.
    if (r.value != fromChars(text)) ++differFromWhole;
  }
  // The cut matters: some texts read otherwise than all their digits would.
  EXPECT_GT(differFromWhole, 0);
}

TEST(TextToNumberOrFail, EndsTheProgramAtItsCaller) {
  EXPECT_EQ(textToNumberOrFail("2.5"), 2.5);
  int line = 0;
  try {
    // Must stay directly above the call: the sum is the number of the next line, which the failure
    // has to report as its location.
    line = __LINE__ + 1;
    textToNumberOrFail("1.5%");
    FAIL() << "no failure";
  } catch (const FatalFailure& f) {
    EXPECT_EQ(f.failure, Failure::TypeMismatch);
    EXPECT_EQ(f.location.offset, line);
  }
  EXPECT_THROW(textToNumberOrFail("1E400"), FatalFailure);
}

// Only the first character counts, in either case. Leading blanks are not skipped, so " Y" is a
// no, as is an empty text.
TEST(TextOperations, AnswersYesByTheFirstCharacter) {
  EXPECT_FALSE(answersYes(""));
  EXPECT_FALSE(answersYes("N"));
  EXPECT_FALSE(answersYes(" Y"));
  EXPECT_FALSE(answersYes("n"));
  EXPECT_TRUE(answersYes("Y"));
  EXPECT_TRUE(answersYes("y"));
  EXPECT_TRUE(answersYes("yes"));
  EXPECT_TRUE(answersYes("Yo "));
}

}  // namespace
}  // namespace textio
