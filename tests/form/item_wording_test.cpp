/*
 * Feeds wording files held in strings to parseItemWording and checks either the exact error text
 * or the wording that was read. The two builders, wordingFile and withLines, each make a file that
 * passes as it stands, to be spoilt or extended by a case. The line numbers in the expected errors
 * follow from the layout of these builders, so a line added to one of them shifts the numbers in
 * its table. The last test looks up page texts with pageText, which falls back to English for a
 * key that was not given.
 */
#include "form/item_wording.h"

#include <gtest/gtest.h>

namespace form {
namespace {

/// A well-formed file: the sections in the given order, with the given counts.
std::string wordingFile(int answers = 5, int items = 90) {
  std::string text = "# made up for a test\n[instructions]\nFirst paragraph.\n\nSecond paragraph.\n[answers]\n";
  for (int i = 0; i < answers; ++i) text += "word " + std::to_string(i) + "\n";
  text += "[items]\n";
  // Blanks on both sides and a CR before the line feed make the reader trim the items. The answer
  // words end in a plain line feed, so one file holds both line ends.
  for (int i = 1; i <= items; ++i) text += "  made-up item " + std::to_string(i) + "  \r\n";
  return text;
}

TEST(ItemWording, BadFilesNameTheirFault) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  // In the first case the lead byte C3 needs a continuation byte, not a bracket; in the second C0
  // AF spends two bytes on a slash. The second also lacks answers and items, yet the error names
  // the encoding. The literal of the CSI case is cut in two because a hex escape takes every hex
  // digit that follows and would swallow the 31.
  const Case cases[] = {
      {"not UTF-8", wordingFile() + "\xC3(\n", "not UTF-8 text"},
      {"overlong UTF-8", "[instructions]\n\xC0\xAF\n", "not UTF-8 text"},
      {"text before a section", "hello\n" + wordingFile(), "line 1: text before the first section ([instructions], [answers] or [items])"},
      {"four answer words", wordingFile(4), "4 answer words, not 5"},
      {"six answer words", wordingFile(6), "line 12: more than 5 answer words"},
      {"89 items", wordingFile(5, 89), "89 items, not 90"},
      {"91 items", wordingFile(5, 91), "line 103: more than 90 items"},
      {"a section twice", wordingFile() + "[answers]\n", "line 103: a second [answers]"},
      {"a bad language tag", wordingFile() + "[language]\nde_DE\n", "line 104: 'de_DE' is not a language tag such as de or pt-BR"},
      {"two language tags", wordingFile() + "[language]\nde\nfr\n", "line 105: more than one language tag"},
      {"a control character", "[instructions]\nA\x1b[31m\n", "line 2: a control character"},
      {"DEL", "[instructions]\nA\x7f\n", "line 2: a control character"},
      {"a C1 control (CSI)", "[instructions]\nA\xC2\x9B" "31m\n", "line 2: a control character"},
      {"NEL", "[instructions]\n# x\nA\xC2\x85\n", "line 3: a control character"},
      {"no instructions", "[answers]\na\nb\nc\nd\ne\n" + wordingFile().substr(wordingFile().find("[items]")), "no [instructions] paragraph"},
  };
  for (const Case& c : cases) EXPECT_EQ(parseItemWording(c.text).error, c.error) << c.name;
}

TEST(ItemWording, AGoodFileIsReadLineByLine) {
  // The three bytes in front are the UTF-8 byte order mark. It has to be skipped before lines are
  // judged, since the first line begins with its # only after the mark.
  const WordingRead read = parseItemWording("\xEF\xBB\xBF" + wordingFile());
  ASSERT_EQ(read.error, "");
  EXPECT_FALSE(read.wording.numbersOnly);
  EXPECT_EQ(read.wording.instructions, (std::vector<std::string>{"First paragraph.", "Second paragraph."}));
  EXPECT_EQ(read.wording.answers[4], "word 4");
  EXPECT_EQ(read.wording.items[0], "made-up item 1");   // blanks and CR around it dropped
  EXPECT_EQ(read.wording.items[89], "made-up item 90");
}

TEST(ItemWording, TheLanguageIsOptional) {
  EXPECT_EQ(parseItemWording(wordingFile()).wording.language, "");
  // Cutting at the first bracket drops the comment line, 21 characters with its line feed, so that
  // [language] opens the file. The bad-tag cases append the section at the end instead: its place
  // among the others is free.
  EXPECT_EQ(parseItemWording("[language]\npt-BR\n" + wordingFile().substr(wordingFile().find('['))).wording.language,
            "pt-BR");
}

TEST(ItemWording, UnicodeTextIsKept) {
  std::string text = wordingFile();
  // Several bytes of the dash and of the emoji, such as 80, 93 and 9F, would be C1 controls if
  // taken singly. The text passes because control characters are looked for among decoded
  // characters, not among bytes.
  text.replace(text.find("word 0"), 6, "gar nicht \xE2\x80\x93 \xF0\x9F\x99\x82");
  EXPECT_EQ(parseItemWording(text).wording.answers[0], "gar nicht \xE2\x80\x93 \xF0\x9F\x99\x82");
}

TEST(ItemWording, WithoutAFileTheAnswersAreTheirNumbers) {
  const ItemWording wording = numbersOnlyWording();
  EXPECT_TRUE(wording.numbersOnly);
  EXPECT_EQ(wording.answers[0], "0");
  EXPECT_EQ(wording.answers[4], "4");
}

}  // namespace
}  // namespace form

namespace form {
namespace {

/// A good file with the lines given after it (each section header among them).
std::string withLines(const std::string& lines) {
  std::string text = "[instructions]\nx\n[answers]\na\nb\nc\nd\ne\n[items]\n";
  for (int i = 1; i <= 90; ++i) text += "i" + std::to_string(i) + "\n";
  return text + lines;  // the lines after it begin at line 100
}

TEST(ItemWording, LanguageAndPageLinesThatAreRefused) {
  struct Case {
    const char* lines;
    const char* error;
  };
  const Case cases[] = {
      {"[pages]\nnext\n", "line 101: not a line \"key = text\""},
      {"[pages]\nnext =\n", "line 101: no text for next"},
      {"[pages]\nnext = Weiter\nnex = Weiter\n", "line 102: 'nex' is not a key of [pages]"},
      {"[pages]\n = Weiter\n", "line 101: not a line \"key = text\""},
      {"[pages]\nNext = Weiter\n", "line 101: 'Next' is not a key of [pages]"},
      {"[pages]\nnext = a\n# note\nnext = b\n", "line 103: a second next"},
      {"[pages]\nnext = Weiter {page}\n", "line 101: '{page}' is not a placeholder of next (it has none)"},
      {"[pages]\npage-title = Seite {seite}\n", "line 101: '{seite}' is not a placeholder of page-title ({page} {pages})"},
      {"[pages]\npage-title = Seite {page\n", "line 101: '{page' is not a placeholder of page-title ({page} {pages})"},
      {"[pages]\nnext = a\n[pages]\n", "line 102: a second [pages]"},
      {"[language]\ndir = up\n", "line 101: dir is ltr or rtl, not 'up'"},
      {"[language]\ndir = rtl\ndir = ltr\n", "line 102: more than one dir"},
      {"[language]\nlang = ar\nlang = he\n", "line 102: more than one language tag"},
      {"[language]\nlang = ar_EG\n", "line 101: 'ar_EG' is not a language tag such as de or pt-BR"},
      {"[language]\nscript = Arab\n", "line 101: 'script' is not a key of [language] (lang, dir)"},
  };
  for (const Case& c : cases) EXPECT_EQ(parseItemWording(withLines(c.lines)).error, c.error) << c.lines;
}

// A line is split at its first equals sign, so "next = a = b" gives the text "a = b". The
// direction follows the language part of the tag whatever its case or region, as HE and ar-EG
// show, while the tag itself is kept as typed.
TEST(ItemWording, LanguageAndPageLinesThatAreRead) {
  struct Case {
    const char* lines;
    const char* language;
    bool rightToLeft;
    const char* next;  ///< the text of "next" the pages show
  };
  const Case cases[] = {
      {"", "", false, "Next"},
      {"[language]\nde\n", "de", false, "Next"},  // the bare tag of earlier files
      {"[language]\nlang = de\n[pages]\nnext = Weiter\n", "de", false, "Weiter"},
      {"[pages]\n  next   =   Weiter  \n", "", false, "Weiter"},
      {"[pages]\nnext = a = b\n", "", false, "a = b"},
      {"[language]\nlang = ar\n", "ar", true, "Next"},  // right to left by its language
      {"[language]\nlang = ar-EG\n", "ar-EG", true, "Next"},
      {"[language]\nlang = HE\n", "HE", true, "Next"},
      {"[language]\ndir = ltr\nlang = ar\n", "ar", false, "Next"},  // dir given wins, in either order
      {"[language]\nlang = de\ndir = rtl\n", "de", true, "Next"},
      {"[language]\nlang = fr\n", "fr", false, "Next"},
  };
  for (const Case& c : cases) {
    const WordingRead read = parseItemWording(withLines(c.lines));
    // A refused file ends the test here, as the wording compared below counts only for a file that
    // was read.
    ASSERT_EQ(read.error, "") << c.lines;
    EXPECT_EQ(read.wording.language, c.language) << c.lines;
    EXPECT_EQ(read.wording.rightToLeft, c.rightToLeft) << c.lines;
    EXPECT_EQ(pageText(read.wording.pages, "next"), c.next) << c.lines;
  }
}

TEST(PageTexts, PlaceholdersAreFilledAndAbsentKeysAreEnglish) {
  // The given text names {page} twice, and both places are filled: 3 and 9 give "3/9 (3)". The
  // empty list of texts in the next checks brings out the English ones.
  PageTexts given{{"page-title", "{page}/{pages} ({page})"}};
  EXPECT_EQ(pageText(given, "page-title", {{"page", "3"}, {"pages", "9"}}), "3/9 (3)");
  EXPECT_EQ(pageText({}, "page-title", {{"page", "3"}, {"pages", "9"}}), "Page 3 of 9");
  EXPECT_EQ(pageText({}, "go-to-page", {{"page", "{page}"}}), "Go to page {page}");  // a value is not filled again
  EXPECT_EQ(pageText({}, "ended"),
            "The staff ended this form, so this page was not saved. Please hand the tablet back to the staff.");
}

}  // namespace
}  // namespace form
