/*
 * Checks that case folding touches the letters A to Z and nothing else.
 */
#include "core/ascii.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(Ascii, CaseIsFoldedForLettersOnly) {
  // '@' and '`', like '[' and '{', differ by 0x20 just as 'A' and 'a' do, so folding by that bit
  // alone would wrongly match them.
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"GSI", "gsi", true}, {"Subject", "SUBJECT", true}, {"", "", true},  {"id", "ids", false},
      {"@", "`", false},    {"[", "{", false},           {"\xc4", "\xe4", false},  // no fold beyond ASCII
  };
  for (const auto& c : cases) EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
  EXPECT_EQ(lowerAsciiText("SCL_90.Item"), "scl_90.item");
  EXPECT_EQ(upperAscii('z'), 'Z');
  EXPECT_EQ(upperAscii('{'), '{');
}

}  // namespace
}  // namespace core
