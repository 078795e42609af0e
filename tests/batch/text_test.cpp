/*
 * Pins down how text from outside is made fit for CSV, error messages, JSON, the terminal and
 * HTML. The tests share no state: the larger ones run a table of input and expected output, naming
 * the input on failure. Across them, bytes that are not valid UTF-8 are read as code page 437, so
 * a lone 0x81 comes out as a u umlaut.
 */
#include "batch/common/text.h"

#include <gtest/gtest.h>

namespace batch {
namespace {

TEST(CsvTextField, QuotesAndGuardsAgainstFormulas) {
  // The apostrophe guard depends on the first character only, so "data/a-1" stays as it is, and it
  // goes inside the quotes. CR LF survives in a quoted field, while a lone CR becomes U+FFFD.
  // Literals are split after \x9B because a hex escape would swallow the digits that follow.
  const std::pair<const char*, const char*> cases[] = {
      {"CASE7", "CASE7"},
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+1", "'+1"},
      {"-", "'-"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"\rx", "\xEF\xBF\xBDx"},
      {"\r\nx", "\"'\r\nx\""},
      {"a\x1B[2Jb", "a\xEF\xBF\xBD[2Jb"},
      {"\xC2\x9B" "31m", "\xEF\xBF\xBD" "31m"},
      {"notes\r\nline\tend\r", "\"notes\r\nline\tend\xEF\xBF\xBD\""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"data/a-1", "data/a-1"},
      {"M\xC3\xBCller", "M\xC3\xBCller"},
      {"M\x81ller", "M\xC3\xBCller"},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(csvTextField(text), field) << text;
}

TEST(CsvTextField, CountsTheControlCharactersItReplaces) {
  // Tabs and CR LF are kept and so not counted; neither is a byte converted from the code page.
  const std::pair<const char*, std::size_t> cases[] = {
      {"CASE7", 0}, {"a\tb\r\nc", 0}, {"\x1B[31m\x07", 2}, {"\x7F\x01\r", 3}, {"M\x81ller\x1B", 1},
  };
  for (const auto& [text, count] : cases) {
    std::size_t replaced = 0;
    csvTextField(text, &replaced);
    EXPECT_EQ(replaced, count) << text;
  }
}

TEST(Excerpt, QuotesAShortStartWithControlCharactersEscaped) {
  const std::string forty(40, 'x');
  // The limit is 40 characters, not bytes: 39 x and a two-byte umlaut make 41 bytes and still
  // appear whole before the dots.
  const std::pair<std::string, std::string> cases[] = {
      {"3X", "3X"},
      {"a\x1B]0;t\x07\\b", "a\\x1B]0;t\\x07\\\\b"},
      {"\r\n\t\x7F", "\\r\\n\\t\\x7F"},
      {"\xC2\x9B" "2J", "\\x9B" "2J"},
      {forty, forty},
      {forty + "y", forty + "..."},
      {std::string(100000, 'z'), std::string(40, 'z') + "..."},
      {std::string(39, 'x') + "\xC3\xBC" + std::string(200, 'x'), std::string(39, 'x') + "\xC3\xBC..."},
      {std::string(163, 'x') + "\xC3\xBC", forty + "..."},
      {"M\x81ller", "M\xC3\xBCller"},
  };
  // The failure message is cut because one input is 100000 characters long.
  for (const auto& [text, shown] : cases) EXPECT_EQ(excerpt(text), shown) << text.substr(0, 50);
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
