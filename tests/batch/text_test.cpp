#include "batch/text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <vector>

namespace batch {
namespace {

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

TEST(CsvTextField, QuotesAndGuardsAgainstFormulas) {
  const std::pair<const char*, const char*> cases[] = {
      {"CASE7", "CASE7"},
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+1", "'+1"},
      {"-", "'-"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"data/a-1", "data/a-1"},
      {"M\xC3\xBCller", "M\xC3\xBCller"},
      {"M\x81ller", "M\xC3\xBCller"},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(csvTextField(text), field) << text;
}

TEST(JsonString, IsValidUtf8WhateverTheBytes) {
  const std::pair<const char*, const char*> cases[] = {
      {"CASE7", "\"CASE7\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\t\r\x01\x7F", "\"\\n\\t\\r\\u0001\\u007f\""},
      {"\x81\xE1", "\"\xC3\xBC\xC3\x9F\""},             // code page 437: u umlaut, sharp s
      {"\xC3\xBC", "\"\xC3\xBC\""},                     // valid UTF-8 stays
      {"\xED\xA0\x80", "\"\xCF\x86\xC3\xA1\xC3\x87\""},  // a surrogate is not UTF-8
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(jsonString(text), json) << text;
}

TEST(TerminalText, ShowsControlCharactersAsGlyphs) {
  EXPECT_EQ(terminalText("a\x1b[2Jb"), "a\xE2\x86\x90[2Jb");
  EXPECT_EQ(terminalText("\xC2\x9B"), "?") << "a C1 control";
  EXPECT_EQ(htmlText("<script>&'\""), "&lt;script&gt;&amp;&#39;&quot;");
}

}  // namespace
}  // namespace batch
