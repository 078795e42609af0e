#include "batch/text.h"

#include <gtest/gtest.h>

namespace batch {
namespace {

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
