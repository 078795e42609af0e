/*
 * Checks the glyph table of the PC character set in both directions, from code to UTF-8 text or
 * code point and from code point back to an optional code, and the encoder that turns code points
 * into UTF-8.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Cp437, BlanksAsciiAndSymbols) {
  EXPECT_EQ(cp437Glyph(0), " ");
  EXPECT_EQ(cp437Glyph(32), " ");
  EXPECT_EQ(cp437Glyph('A'), "A");
  EXPECT_EQ(cp437Glyph(1), "\u263A");
  EXPECT_EQ(cp437Glyph(13), "\u266A");
  EXPECT_EQ(cp437Glyph(27), "\u2190");
  EXPECT_EQ(cp437Glyph(127), "\u2302");
  EXPECT_EQ(cp437Glyph(0x80), "\u00C7");
  EXPECT_EQ(cp437Glyph(0xB0), "\u2591");
  EXPECT_EQ(cp437Glyph(0xE1), "\u00DF");
  EXPECT_EQ(cp437Glyph(0xFF), "\u00A0");
}

// Codes 0 and 32 both show a blank, which can lead back to only one of them, so the loop starts at
// 1.
TEST(Cp437, EveryCodeButZeroRoundTrips) {
  for (int code = 1; code < 256; ++code) {
    auto back = cp437FromCodePoint(cp437CodePoint(static_cast<uint8_t>(code)));
    ASSERT_TRUE(back.has_value()) << code;
    EXPECT_EQ(*back, code);
  }
}

TEST(Cp437, GlyphsAreDistinct) {
  for (int a = 1; a < 256; ++a)
    for (int b = a + 1; b < 256; ++b)
      ASSERT_NE(cp437Glyph(static_cast<uint8_t>(a)), cp437Glyph(static_cast<uint8_t>(b))) << a << " " << b;
}

TEST(Cp437, ReverseLookup) {
  EXPECT_EQ(cp437FromCodePoint(U'\u20AC'), std::nullopt);  // the euro sign is not in the set
  EXPECT_EQ(cp437FromCodePoint(U'\u00C0'), std::nullopt);
  EXPECT_EQ(cp437FromCodePoint(U'\U0001F600'), std::nullopt);
  EXPECT_EQ(cp437FromCodePoint(U'a'), 'a');
  EXPECT_EQ(cp437FromCodePoint(U'\u00E9'), 0x82);
  // The reverse lookup accepts more than the table shows: 0xE1 displays as U+00DF, yet U+03B2
  // finds it too.
  EXPECT_EQ(cp437FromCodePoint(U'\u03B2'), 0xE1);  // beta typed for the sharp s
}

TEST(Cp437, Utf8Forms) {
  std::string out;
  // One code point for each UTF-8 length, 1 to 4 bytes, gathered in the same string: U+00E9 splits
  // into 11 and 101001, giving C3 A9.
  for (char32_t cp : {U'A', U'\u00E9', U'\u2302', U'\U0001F600'}) appendUtf8(cp, out);
  EXPECT_EQ(out, "A\xc3\xa9\xe2\x8c\x82\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace platform
