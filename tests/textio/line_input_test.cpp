/*
 * Checks how one typed line becomes a value, first as plain parsing and then through prompts on a
 * faked screen. Two tables feed single lines straight to readTextField and readNumberField and
 * compare the status, the value and, for numbers, the failure. The other tests queue keystrokes,
 * call a prompt, and compare the returned value with the screen rows and often the cursor. The
 * keys must be queued before the prompt is called and must end in an acceptable line, because a
 * refused one makes promptText and promptNumber ask again.
 */
#include "textio/line_input.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "support/case_names.h"
#include "textio/console_fakes.h"

namespace textio {
namespace {

using fakes::keys;

// ---- The text field ----

struct TextCase {
  const char* line;
  FieldStatus status;
  // Empty for Malformed lines, so the table also fixes that a refusal hands out no partial text.
  const char* value;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside
// TextCase; a failing case then shows its line.
void PrintTo(const TextCase& c, std::ostream* out) { *out << '"' << testsupport::printable(c.line) << '"'; }
std::string textCaseName(const ::testing::TestParamInfo<TextCase>& info) {
  return testsupport::caseName(info.index, info.param.line);
}

class TextFieldRule : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextFieldRule, ReadsOneTextValue) {
  const TextCase& c = GetParam();
  const TextField field = readTextField(c.line);
  EXPECT_EQ(field.status, c.status);
  EXPECT_EQ(field.value, c.value);
}

// A quote is special only as the first non-blank character: a"b" keeps its quotes, "ab" loses
// them. Without a closing quote the value runs to the end of the line, trailing blanks included. A
// doubled quote is no escape; the second one counts as text after the closing quote and the line
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Lines, TextFieldRule,
    ::testing::Values(
        // Refused: a second field, or text after a closing quote.
        TextCase{"Smith, John", FieldStatus::Malformed, ""},
        TextCase{"1,2", FieldStatus::Malformed, ""},
        TextCase{"abc,", FieldStatus::Malformed, ""},
        TextCase{",abc", FieldStatus::Malformed, ""},
        TextCase{"abc  ,", FieldStatus::Malformed, ""},
        TextCase{"\"Smith\" J", FieldStatus::Malformed, ""},
        TextCase{"\"a\",b", FieldStatus::Malformed, ""},
        TextCase{"\"a\"\"b\"", FieldStatus::Malformed, ""},
        // Unquoted: blanks around the value go, the case stays.
        TextCase{"   LOAD   ", FieldStatus::Accepted, "LOAD"},
        TextCase{"inst", FieldStatus::Accepted, "inst"},
        TextCase{"a b  c ", FieldStatus::Accepted, "a b  c"},
        TextCase{"a\"b\"", FieldStatus::Accepted, "a\"b\""},
        TextCase{"", FieldStatus::Accepted, ""},
        TextCase{"   ", FieldStatus::Accepted, ""},
        // Quoted: everything inside belongs to the value.
        TextCase{"\"Smith, John\"", FieldStatus::Accepted, "Smith, John"},
        TextCase{"\"  x  \"", FieldStatus::Accepted, "  x  "},
        TextCase{"  \"ab\"   ", FieldStatus::Accepted, "ab"},
        TextCase{"\"\"", FieldStatus::Accepted, ""},
        TextCase{"\"Smith", FieldStatus::Accepted, "Smith"},
        TextCase{"\"a, b  ", FieldStatus::Accepted, "a, b  "}),
    textCaseName);

// ---- The number field ----

struct NumberCase {
  const char* line;
  FieldStatus status;
  float value;
  // Set for Failed cases only. Malformed and Accepted both carry {}, so the status is what tells
  // those two apart.
  std::optional<Failure> failure;
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << '"' << testsupport::printable(c.line) << '"'; }
std::string numberCaseName(const ::testing::TestParamInfo<NumberCase>& info) {
  return testsupport::caseName(info.index, info.param.line);
}

class NumberFieldRule : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberFieldRule, ReadsOneNumberValue) {
  const NumberCase& c = GetParam();
  const NumberField field = readNumberField(c.line);
  EXPECT_EQ(field.status, c.status);
  EXPECT_EQ(field.failure, c.failure);
  // Compared without tolerance: 0.1 must arrive as exactly 0.1f, and 3.4028235E38 as FLT_MAX.
  EXPECT_EQ(field.value, c.value);
}

// Blanks between digits are skipped, so "1 2" gives 12. The % suffix accepts 5 but turns 1.5 and
// 40000 into a type mismatch, not an overflow. &H1F is 1 * 16 + 15 = 31, D marks an exponent as E
// does, and 2E without exponent digits is 2. 4.0000001 becomes 4 because the next float above 4 is
// about 0.0000005 away.
INSTANTIATE_TEST_SUITE_P(
    Lines, NumberFieldRule,
    ::testing::Values(
        // Refused: anything but blanks after the number.
        NumberCase{"abc", FieldStatus::Malformed, 0, {}},
        NumberCase{"12abc", FieldStatus::Malformed, 0, {}},
        NumberCase{"1,2", FieldStatus::Malformed, 0, {}},
        NumberCase{"5!!", FieldStatus::Malformed, 0, {}},
        NumberCase{"1.2.3", FieldStatus::Malformed, 0, {}},
        NumberCase{"\"5\"", FieldStatus::Malformed, 0, {}},
        NumberCase{"5 x", FieldStatus::Malformed, 0, {}},
        // Refused with the conversion's failure.
        NumberCase{"1E39", FieldStatus::Failed, 0, Failure::Overflow},
        NumberCase{"-1E39", FieldStatus::Failed, 0, Failure::Overflow},
        NumberCase{"1E400", FieldStatus::Failed, 0, Failure::Overflow},
        NumberCase{"1.5%", FieldStatus::Failed, 0, Failure::TypeMismatch},
        NumberCase{"40000%", FieldStatus::Failed, 0, Failure::TypeMismatch},
        // No digits at all: 0.
        NumberCase{"", FieldStatus::Accepted, 0, {}},
        NumberCase{"   ", FieldStatus::Accepted, 0, {}},
        NumberCase{"+", FieldStatus::Accepted, 0, {}},
        NumberCase{".", FieldStatus::Accepted, 0, {}},
        // Numbers, rounded to single precision.
        NumberCase{"1 2", FieldStatus::Accepted, 12, {}},
        NumberCase{"2.5", FieldStatus::Accepted, 2.5f, {}},
        NumberCase{"  3  ", FieldStatus::Accepted, 3, {}},
        NumberCase{"-9999", FieldStatus::Accepted, -9999, {}},
        NumberCase{"1e2", FieldStatus::Accepted, 100, {}},
        NumberCase{"1D2", FieldStatus::Accepted, 100, {}},
        NumberCase{"2E", FieldStatus::Accepted, 2, {}},
        NumberCase{"&H1F", FieldStatus::Accepted, 31, {}},
        NumberCase{"5!", FieldStatus::Accepted, 5, {}},
        NumberCase{"5% ", FieldStatus::Accepted, 5, {}},
        NumberCase{"4.0000001", FieldStatus::Accepted, 4, {}},
        NumberCase{"0.1", FieldStatus::Accepted, 0.1f, {}},
        NumberCase{"3.4028235E38", FieldStatus::Accepted, FLT_MAX, {}}),
    numberCaseName);

// ---- The prompted inputs on the screen ----

class LineInputTest : public ::testing::Test, public fakes::ScreenFixture {
 protected:
  // Built after the ScreenFixture base, so the console and keyboard it is given already exist.
  LineInput input{console, keyboard};

  void typeLines(std::string_view script) { keyboard.type(keys(script)); }
  // Presents the console before reading, so that the sink's transcript includes the latest output.
  std::string transcript() {
    console.present();
    return sink.transcript;
  }
};

TEST_F(LineInputTest, TheEmptyPromptShowsTheQuestionMarkOnTheSameRow) {
  console.writeText("ITEM # 7 ");
  typeLines("2{Enter}");
  EXPECT_EQ(input.promptText(""), "2");
  EXPECT_EQ(row(1), "ITEM # 7 ? 2");
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 1);
}

// Only the prompt's own "? " comes back on row 4. "ITEM # 7 " was written by the caller
// beforehand, so the prompt does not repeat it.
TEST_F(LineInputTest, ARefusedTextLineLeavesTheRefusalRowsAndAsksAgain) {
  console.writeText("ITEM # 7 ");
  typeLines("1,2{Enter}3{Enter}");
  EXPECT_EQ(input.promptText(""), "3");
  EXPECT_EQ(row(1), "ITEM # 7 ? 1,2");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3), "Redo from start");
  EXPECT_EQ(row(4), "? 3");
  EXPECT_EQ(console.row(), 5);
  EXPECT_EQ(transcript(), "ITEM # 7 ? 1,2\n\nRedo from start\n? 3\n");
}

TEST_F(LineInputTest, APromptedTextIsReadByTheFieldRule) {
  typeLines("\"Smith, John\"{Enter}");
  EXPECT_EQ(input.promptText("Patient code"), "Smith, John");
  EXPECT_EQ(row(1), "Patient code? \"Smith, John\"");
}

// Here the prompt text was passed in, so the second question repeats it in full on row 5.
TEST_F(LineInputTest, AnOverflowShowsItsTextBeforeRedoFromStart) {
  typeLines("1E39{Enter}5{Enter}");
  EXPECT_EQ(input.promptNumber("Item"), 5.0f);
  EXPECT_EQ(row(1), "Item? 1E39");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3), "Overflow");
  EXPECT_EQ(row(4), "Redo from start");
  EXPECT_EQ(row(5), "Item? 5");
}

// Three lines take three paths: 1.5% fails with a failure text, abc is malformed and gets only the
// redo row, and the bare Enter is accepted as 0.
TEST_F(LineInputTest, ATypeMismatchShowsItsTextBeforeRedoFromStart) {
  typeLines("1.5%{Enter}abc{Enter}{Enter}");
  EXPECT_EQ(input.promptNumber(""), 0.0f);
  const char* expected[] = {"? 1.5%", "", "Type mismatch", "Redo from start",
                            "? abc",  "", "Redo from start", "?", ""};
  for (int r = 1; r <= 9; ++r) EXPECT_EQ(row(r), expected[r - 1]) << "row " << r;
}

TEST_F(LineInputTest, TheWholeLineIsReturnedExactlyAndNoQuestionMarkIsShown) {
  const std::string line = "  a, \"b\" c  ";
  typeLines(line + "{Enter}");
  EXPECT_EQ(input.promptLine("HIT ENTER TO BEGIN"), line);
  // row() gives the row without its trailing blanks, so the line's last two are cut from the
  // expectation, though promptLine returns them.
  EXPECT_EQ(row(1), "HIT ENTER TO BEGIN" + line.substr(0, line.find_last_not_of(' ') + 1));
  EXPECT_EQ(console.row(), 2);
}

TEST_F(LineInputTest, TheWholeLineFormNeverRefuses) {
  typeLines("1,2,3{Enter}");
  EXPECT_EQ(input.promptLine(""), "1,2,3");
  EXPECT_EQ(row(2), "");
}

// After 74 dots, columns 75 to 80 take ABCDEF and the rest continues on row 2. The prompt is
// split, not moved whole to a new row.
TEST_F(LineInputTest, APromptThatDoesNotFitSimplyWraps) {
  console.writeText(std::string(74, '.'));
  typeLines("x{Enter}");
  EXPECT_EQ(input.promptText("ABCDEFGH"), "x");
  EXPECT_EQ(row(1), std::string(74, '.') + "ABCDEF");
  EXPECT_EQ(row(2), "GH? x");
}

TEST_F(LineInputTest, APromptEndingInTheLastColumnStartsTheLineOnTheNextRow) {
  console.writeText(std::string(78, '.'));
  typeLines("xy{Enter}");
  EXPECT_EQ(input.promptText(""), "xy");
  // rowText keeps trailing blanks, which shows that the blank after the question mark occupies
  // column 80.
  EXPECT_EQ(display.rowText(1), std::string(78, '.') + "? ");
  EXPECT_EQ(row(2), "xy");
  EXPECT_EQ(console.row(), 3);
}

// "? " and 78 digits make exactly 80 columns. The cursor has already moved to row 2, and Enter
// must not move it to row 3.
TEST_F(LineInputTest, ALineFillingItsRowIsFollowedByNoEmptyRow) {
  typeLines(std::string(78, '7') + "{Enter}");
  EXPECT_EQ(input.promptText(""), std::string(78, '7'));
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 1);
}

// Byte 3 is Ctrl+C. No line end is written: 9 characters of text, 2 of prompt and the typed 3
// leave the cursor in column 13.
TEST_F(LineInputTest, ABreakReachesTheCallerAsTheBreakEnding) {
  console.writeText("ITEM # 5 ");
  typeLines("3\x03");
  EXPECT_THROW(input.promptText(""), BreakRequest);
  EXPECT_EQ(row(1), "ITEM # 5 ? 3");
  EXPECT_EQ(console.column(), 13);
}

}  // namespace
}  // namespace textio
