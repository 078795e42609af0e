#include "textio/line_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_names.h"
#include "textio/console_fakes.h"
#include "textio/failure.h"

namespace textio {
namespace {

using fakes::keys;

class LineEditorTest : public ::testing::Test, public fakes::ScreenFixture {
 protected:
  /// Types the script at typing speed and reads one line.
  std::string typed(std::string_view script) {
    keyboard.type(keys(script));
    return editLine(console, keyboard);
  }
};

// ---- The key table, one line per case ----

struct EditCase {
  const char* script;    // keys at typing speed, ending in Enter
  const char* line;      // the line the read returns
  const char* screen;    // row 1 afterwards, trailing blanks dropped
  int bells;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << '"' << testsupport::printable(c.script) << '"'; }
std::string editCaseName(const ::testing::TestParamInfo<EditCase>& info) {
  return testsupport::caseName(info.index, info.param.script);
}

class KeyTable : public LineEditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(KeyTable, EditsTheLineAndTheScreen) {
  const EditCase& c = GetParam();
  EXPECT_EQ(typed(c.script), c.line);
  EXPECT_EQ(row(1), c.screen);
  EXPECT_EQ(sink.bells, c.bells);
  EXPECT_EQ(keyboard.remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    ::testing::Values(
        // Characters and the end of the line.
        EditCase{"abc{Enter}", "abc", "abc", 0},
        EditCase{"{Enter}", "", "", 0},
        EditCase{"ab{Right}{Right}c{Enter}", "ab  c", "ab  c", 0},
        EditCase{"abc{Home}{Right}x{Enter}", "axc", "axc", 0},
        EditCase{"abc\x1c" "d{Enter}", "abc d", "abc d", 0},
        // Backspace, its twin Ctrl-H, and Backspace at position 0.
        EditCase{"abc{BS}{Enter}", "ab", "ab", 0},
        EditCase{"abc\x08\x08{Enter}", "a", "a", 0},
        EditCase{"abc{Home}{BS}{Enter}", "bc", "bc", 0},
        EditCase{"{BS}{Enter}", "", "", 0},
        EditCase{"abc{Left}{BS}{Enter}", "ac", "ac", 0},
        // Del.
        EditCase{"abc{Home}{Del}{Enter}", "bc", "bc", 0},
        EditCase{"abc{Del}{Enter}", "abc", "abc", 0},
        // Esc and Ctrl-U clear the line; blanks cover the old text.
        EditCase{"abc{Esc}{Enter}", "", "", 0},
        EditCase{"abc{Esc}xy{Enter}", "xy", "xy", 0},
        EditCase{"abc{Left}\x15z{Enter}", "z", "z", 0},
        // Tab to the next multiple of eight, in the current mode.
        EditCase{"abc{Tab}x{Enter}", "abc     x", "abc     x", 0},
        EditCase{"{Tab}x{Enter}", "        x", "        x", 0},
        EditCase{"abcdefgh\x09x{Enter}", "abcdefgh        x", "abcdefgh        x", 0},
        EditCase{"abcdefgh{Home}{Tab}x{Enter}", "        x", "        x", 0},
        EditCase{"ab{Home}{Ins}{Tab}{Enter}", "        ab", "        ab", 0},
        // Insert mode, and the keys that end it.
        EditCase{"abc{Home}{Ins}x{Enter}", "xabc", "xabc", 0},
        EditCase{"abc{Home}\x12x{Enter}", "xabc", "xabc", 0},
        EditCase{"abc{Home}{Ins}x{Left}y{Enter}", "yabc", "yabc", 0},
        EditCase{"abc{Home}{Ins}{Ins}x{Enter}", "xbc", "xbc", 0},
        EditCase{"abc{Home}{Ins}{End}{Home}x{Enter}", "xbc", "xbc", 0},
        EditCase{"ab{Home}{Ins}\x0aX{Enter}", "Xb", "Xb", 0},
        EditCase{"abc{Home}{Ins}{Del}x{Enter}", "xbc", "xbc", 0},
        EditCase{"abc{Home}{Ins}x{Right}{Right}y{Enter}", "xaby", "xaby", 0},
        // Home and End, with their twins Ctrl-K and Ctrl-N.
        EditCase{"abc{Home}x{End}y{Enter}", "xbcy", "xbcy", 0},
        EditCase{"abc\x0bx\x0ey{Enter}", "xbcy", "xbcy", 0},
        // Word moves and their twins Ctrl-B and Ctrl-F.
        EditCase{"one two{CtrlLeft}X{Enter}", "one Xwo", "one Xwo", 0},
        EditCase{"one two  {CtrlLeft}X{Enter}", "one Xwo  ", "one Xwo", 0},
        EditCase{"one two{CtrlLeft}{CtrlLeft}X{Enter}", "Xne two", "Xne two", 0},
        EditCase{"  ..{CtrlLeft}X{Enter}", "X ..", "X ..", 0},
        EditCase{"one two\x02\x02X{Enter}", "Xne two", "Xne two", 0},
        EditCase{"one two{Home}{CtrlRight}X{Enter}", "one Xwo", "one Xwo", 0},
        EditCase{"ab..{Home}{CtrlRight}X{Enter}", "ab..X", "ab..X", 0},
        EditCase{"  ab{Home}\x06X{Enter}", "  Xb", "  Xb", 0},
        EditCase{"a1_b2{Home}{CtrlRight}X{Enter}", "a1_X2", "a1_X2", 0},
        // Ctrl-End and Ctrl-E delete to the end of the line.
        EditCase{"abcdef{Home}{Right}{Right}{CtrlEnd}{Enter}", "ab", "ab", 0},
        EditCase{"abcdef{Home}\x05x{Enter}", "x", "x", 0},
        // Ctrl-Enter (Ctrl-J) is ignored.
        EditCase{"a\x0a" "b{Enter}", "ab", "ab", 0},
        // Enter anywhere returns the whole line.
        EditCase{"abc{Home}{Right}{Enter}", "abc", "abc", 0},
        EditCase{"abc{Home}\x0d", "abc", "abc", 0},
        // Keys that only ring.
        EditCase{"ab{Up}c{Enter}", "abc", "abc", 1},
        EditCase{"a{Down}\x1e\x1f{Enter}", "a", "a", 3},
        EditCase{"a{CtrlHome}\x0c\x07{Enter}", "a", "a", 3},
        EditCase{"a{PgUp}{PgDn}{CtrlPgUp}{ShiftTab}{Enter}", "a", "a", 4},
        EditCase{"a{ShiftF1}{CtrlF11}{AltX}{Unmappable}{Enter}", "a", "a", 4},
        // Keys that do nothing at all.
        EditCase{"a{F1}{F12}b{Enter}", "ab", "ab", 0},
        EditCase{"a{Unknown}{CtrlUp}b{Enter}", "ab", "ab", 0},
        // Control characters without a key of their own, and high codes, are
        // characters of the line; the cell holds the code.
        EditCase{"a\x01\x04\x0f\x10\x11\x13\x16\x1a" "b{Enter}", "a\x01\x04\x0f\x10\x11\x13\x16\x1a" "b",
                 "a\x01\x04\x0f\x10\x11\x13\x16\x1a" "b", 0},
        EditCase{"\x7f\xe9{Enter}", "\x7f\xe9", "\x7f\xe9", 0},
        // A typed glyph of a control code is placed where that code is a
        // character; where the code is an editing key the glyph only rings.
        EditCase{"a{Smiley}b{Enter}", "a\x01" "b", "a\x01" "b", 0},
        EditCase{"12{Section}3{Enter}", "123", "123", 1},
        EditCase{"a{Pilcrow}{Note}b{Enter}", "ab", "ab", 2},
        EditCase{"{Heart}7{Enter}", "7", "7", 1}),
    editCaseName);

// The table's C strings stop at a NUL; the Ctrl-2 case needs the byte itself.
TEST_F(LineEditorTest, CtrlTwoArrivesAsNulAndRings) {
  keyboard.type({platform::characterKey('a'), platform::characterKey(0), platform::characterKey(13)});
  EXPECT_EQ(editLine(console, keyboard), "a");
  EXPECT_EQ(sink.bells, 1);
}

// ---- The line limit ----

TEST_F(LineEditorTest, The256thCharacterRingsAndIsNotPlaced) {
  const std::string full(LINE_LIMIT, 'x');
  EXPECT_EQ(typed(full + "y{Right}{Enter}"), full);
  EXPECT_EQ(sink.bells, 2);
  EXPECT_EQ(row(4), std::string(15, 'x'));  // 255 = 3 * 80 + 15
}

TEST_F(LineEditorTest, OverwritingAFullLineIsAllowedButInsertingIsNot) {
  const std::string full(LINE_LIMIT, 'x');
  EXPECT_EQ(typed(full + "{Home}a{Ins}b{Enter}"), "a" + full.substr(1));
  EXPECT_EQ(sink.bells, 1);
}

TEST_F(LineEditorTest, TabThatWouldPassTheLimitPlacesNothing) {
  EXPECT_EQ(typed(std::string(247, 'x') + "{Tab}{Enter}"), std::string(247, 'x') + " ");
  EXPECT_EQ(sink.bells, 0);
  console.writeLineEnd();
  EXPECT_EQ(typed(std::string(248, 'x') + "{Tab}{Enter}"), std::string(248, 'x'));
  EXPECT_EQ(sink.bells, 1);
}

// ---- Showing the keys: presents, batches, the cursor ----

TEST_F(LineEditorTest, AtTypingSpeedEachKeyShowsAtOnce) {
  typed("abc{Enter}");
  ASSERT_EQ(sink.frames.size(), 4u);
  EXPECT_EQ(sink.frames[0].rows[0], "");
  EXPECT_EQ(sink.frames[1].rows[0], "a");
  EXPECT_EQ(sink.frames[2].rows[0], "ab");
  EXPECT_EQ(sink.frames[3].rows[0], "abc");
  EXPECT_EQ(sink.frames[3].cursorColumn, 4);
  EXPECT_EQ(keyboard.waitsWithoutPresent, 0);
}

TEST_F(LineEditorTest, TypedAheadCharactersArePlacedSixteenAtATime) {
  keyboard.typeAhead(keys(std::string(20, 'q') + "{Enter}"));
  EXPECT_EQ(editLine(console, keyboard), std::string(20, 'q'));
  // The wait for the first key, then one present after the first 16; the
  // last four and Enter come in the second batch, which ends the read.
  ASSERT_EQ(sink.frames.size(), 2u);
  EXPECT_EQ(sink.frames[1].rows[0], std::string(16, 'q'));
  EXPECT_EQ(row(1), std::string(20, 'q'));
}

TEST_F(LineEditorTest, AKeyThatIsNoCharacterEndsTheBatchAndActsAfterIt) {
  keyboard.typeAhead(keys("ab{Left}c{Enter}"));
  EXPECT_EQ(editLine(console, keyboard), "ac");
  ASSERT_EQ(sink.frames.size(), 2u);
  EXPECT_EQ(sink.frames[1].rows[0], "ab");
  EXPECT_EQ(sink.frames[1].cursorColumn, 2);
}

TEST_F(LineEditorTest, ABatchCrossingTheLimitIsRefusedWholeWithOneBell) {
  keyboard.typeAhead(keys(std::string(250, 'x')));
  keyboard.typeAhead(keys("0123456789"));
  keyboard.type(keys("{Enter}"));
  EXPECT_EQ(editLine(console, keyboard), std::string(250, 'x'));
  EXPECT_EQ(sink.bells, 1);
  EXPECT_EQ(row(4), std::string(10, 'x'));
}

TEST_F(LineEditorTest, CursorIsAnUnderlineInOverwriteAndABlockInInsertMode) {
  typed("a{Ins}{Left}{Enter}");
  ASSERT_EQ(sink.frames.size(), 4u);
  for (const auto& frame : sink.frames) EXPECT_TRUE(frame.cursorVisible);
  EXPECT_EQ(sink.frames[1].cursorShape, platform::CursorShape::Underline);
  EXPECT_EQ(sink.frames[2].cursorShape, platform::CursorShape::Block);
  EXPECT_EQ(sink.frames[3].cursorShape, platform::CursorShape::Underline);
  EXPECT_FALSE(display.cursorVisible);
}

TEST_F(LineEditorTest, EveryWaitForAKeyFollowsAPresent) {
  keyboard.typeAhead(keys("abc{Home}{Ins}")).type(keys("xy{Esc}")).typeAhead(keys("long line{Tab}"));
  keyboard.type(keys("{CtrlLeft}{Up}{Enter}"));
  EXPECT_EQ(editLine(console, keyboard), "long line       ");
  EXPECT_EQ(keyboard.waitsWithoutPresent, 0);
  EXPECT_GT(keyboard.waits, 1);
}

// ---- Where the line stands on the screen ----

TEST_F(LineEditorTest, StartsRightAfterThePromptAndEndsAfterTheText) {
  console.writeText("NAME? ");
  EXPECT_EQ(typed("Smith{Home}{Enter}"), "Smith");
  EXPECT_EQ(row(1), "NAME? Smith");
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 12);
}

TEST_F(LineEditorTest, APromptThatFilledItsRowStartsTheLineOnTheNextRow) {
  console.writeText(std::string(80, '-'));
  typed("ab{Enter}");
  EXPECT_EQ(row(1), std::string(80, '-'));
  EXPECT_EQ(row(2), "ab");
}

TEST_F(LineEditorTest, ALongLineWrapsAndDeletionRedrawsAcrossRows) {
  const std::string text = std::string(80, 'a') + "bcdef";
  EXPECT_EQ(typed(text + "{Home}{Del}{Enter}"), text.substr(1));
  EXPECT_EQ(row(1), std::string(79, 'a') + "b");
  EXPECT_EQ(row(2), "cdef");  // a blank covers the freed fifth cell
}

TEST_F(LineEditorTest, LeftFromColumnOneGoesToTheLastColumnOfTheRowAbove) {
  typed(std::string(82, 'x') + "{Left}{Left}{Left}{Enter}");
  const auto& frames = sink.frames;
  ASSERT_GE(frames.size(), 3u);
  const auto& atColumnOne = frames[frames.size() - 2];
  const auto& rowAbove = frames[frames.size() - 1];
  EXPECT_EQ(atColumnOne.cursorRow, 2);
  EXPECT_EQ(atColumnOne.cursorColumn, 1);
  EXPECT_EQ(rowAbove.cursorRow, 1);
  EXPECT_EQ(rowAbove.cursorColumn, 80);
}

TEST_F(LineEditorTest, ALineFillingItsRowShowsTheCursorOnTheNextRowButEndsOnItsOwn) {
  console.writeText("? ");
  typed(std::string(78, 'z') + "{Enter}");
  EXPECT_EQ(sink.frames.back().cursorRow, 2);
  EXPECT_EQ(sink.frames.back().cursorColumn, 1);
  // The line end after the read leaves no empty row.
  EXPECT_EQ(console.column(), 81);
  console.writeLineEnd();
  console.writeText("next");
  EXPECT_EQ(row(2), "next");
}

TEST_F(LineEditorTest, ALineThatPassesTheBottomRowScrollsTheTextWindow) {
  console.moveCursor(24, 1);
  console.writeText(std::string(74, '.'));
  console.present();
  typed("0123456789{Enter}");
  EXPECT_EQ(sink.scrolls, 1);
  EXPECT_EQ(row(23), std::string(74, '.') + "012345");
  EXPECT_EQ(row(24), "6789");
  EXPECT_EQ(row(25), "");
  // Editing after the scroll still finds the line's cells.
  console.writeLineEnd();
  EXPECT_EQ(row(24), "");
}

TEST_F(LineEditorTest, EditingALineThatScrolledKeepsItsCellsInPlace) {
  console.moveCursor(24, 75);
  typed("0123456789{Home}{Del}{Enter}");
  EXPECT_EQ(row(23), std::string(74, ' ') + "123456");
  EXPECT_EQ(row(24), "789");
}

// A terminal too short for a long line: the window is 3 rows of 10 columns.
TEST(LineEditorOnASmallScreen, TheCursorGoingBackAboveTheWindowBringsItsRowBack) {
  platform::Display display(4, 10);
  fakes::RecordingSink sink;
  TextConsole console(display, sink);
  fakes::ScriptedKeys keyboard(sink);
  const std::string text = "abcdefghij" "klmnopqrst" "uvwxyzABCD" "EFGHIJKLMN";
  keyboard.type(keys(text + "{Home}"));
  keyboard.type(keys("{Enter}"));
  EXPECT_EQ(editLine(console, keyboard), text);

  // While the cursor was at the start, the line's first row was back on top.
  const fakes::Frame& atHome = sink.frames.back();
  EXPECT_EQ(atHome.cursorRow, 1);
  EXPECT_EQ(atHome.cursorColumn, 1);
  EXPECT_EQ(atHome.rows[0], "abcdefghij");
  EXPECT_EQ(atHome.rows[2], "uvwxyzABCD");
  // Enter leaves the cursor after the text, whose last row is on the window again.
  EXPECT_EQ(console.row(), 3);
  EXPECT_EQ(console.column(), 11);
  EXPECT_EQ(fakes::trimmedRow(display, 1), "klmnopqrst");
  EXPECT_EQ(fakes::trimmedRow(display, 3), "EFGHIJKLMN");
  EXPECT_EQ(fakes::trimmedRow(display, 4), "");
}

TEST(LineEditorOnASmallScreen, MovingRightAfterTheWindowCameBackShowsTheRowsBelow) {
  platform::Display display(3, 5);
  fakes::RecordingSink sink;
  TextConsole console(display, sink);
  fakes::ScriptedKeys keyboard(sink);
  keyboard.type(keys("0123456789abcde{Home}"));
  keyboard.type(keys("{CtrlRight}"));  // to the end: the rows below come back, drawn
  keyboard.type(keys("{Enter}"));
  EXPECT_EQ(editLine(console, keyboard), "0123456789abcde");
  // The cursor after the last character stands on the row below it.
  EXPECT_EQ(sink.frames.back().rows[0], "abcde");
  EXPECT_EQ(sink.frames.back().rows[1], "");
  EXPECT_EQ(sink.frames.back().cursorRow, 2);
  for (const fakes::Frame& frame : sink.frames) {
    EXPECT_GE(frame.cursorRow, 1);
    EXPECT_LE(frame.cursorRow, 2);
  }
}

TEST(LineEditorOnASmallScreen, DeletingWithTheLineBelowTheWindowWritesOnlyTheWindow) {
  platform::Display display(3, 5);
  fakes::RecordingSink sink;
  TextConsole console(display, sink);
  fakes::ScriptedKeys keyboard(sink);
  // The function-key line shows "1" on the bottom row; the line's third row,
  // below the window while the cursor is at the start, must not blank it.
  keyboard.type(keys("\x14" "0123456789abcde{Home}"));
  keyboard.type(keys("{CtrlEnd}"));
  keyboard.type(keys("{Enter}"));
  EXPECT_EQ(editLine(console, keyboard), "");
  EXPECT_EQ(fakes::trimmedRow(display, 1), "");
  EXPECT_EQ(fakes::trimmedRow(display, 2), "");
  EXPECT_EQ(fakes::trimmedRow(display, 3), "1");
}

TEST_F(LineEditorTest, EnterOnAnEarlierRowContinuesBelowTheLastRowOfTheText) {
  typed(std::string(100, 'x') + "{Home}{Enter}");
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 21);
  console.writeLineEnd();
  EXPECT_EQ(console.row(), 3);
}

TEST_F(LineEditorTest, CtrlTSwitchesTheFunctionKeyLineAndLeavesTheLine) {
  keyboard.type(keys("ab\x14"));
  keyboard.type(keys("c{Enter}"));
  EXPECT_EQ(editLine(console, keyboard), "abc");
  EXPECT_TRUE(console.functionKeyLine());
  EXPECT_NE(row(25), "");
  typed("\x14{Enter}");
  EXPECT_FALSE(console.functionKeyLine());
  EXPECT_EQ(row(25), "");
}

// ---- Endings ----

TEST_F(LineEditorTest, CtrlCBreaksWithTheCursorAfterTheTypedText) {
  console.writeText("ITEM # 5 ? ");
  keyboard.type(keys("3{Home}\x03"));
  keyboard.type(keys("unread"));
  EXPECT_THROW(editLine(console, keyboard), BreakRequest);
  EXPECT_EQ(row(1), "ITEM # 5 ? 3");
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 13);
  EXPECT_FALSE(display.cursorVisible);
}

TEST_F(LineEditorTest, TheBreakKeyBreaksAlsoInsideABatch) {
  keyboard.typeAhead(keys("12{Break}34"));
  EXPECT_THROW(editLine(console, keyboard), BreakRequest);
  EXPECT_EQ(row(1), "12");
  EXPECT_EQ(console.column(), 3);
}

TEST_F(LineEditorTest, KeyboardThatRunsDryIsInputPastEndOfFile) {
  keyboard.type(keys("ab"));
  try {
    editLine(console, keyboard);
    FAIL() << "the read returned";
  } catch (const FatalFailure& failure) {
    EXPECT_EQ(failure.failure, Failure::InputPastEndOfFile);
  }
  EXPECT_EQ(console.column(), 3);
}

TEST_F(LineEditorTest, TerminationWhileWaitingIsATerminationRequest) {
  keyboard.type(keys("ab")).endWith(platform::KeyboardEnd::Terminated, 15);
  try {
    editLine(console, keyboard);
    FAIL() << "the read returned";
  } catch (const TerminationRequest& request) {
    EXPECT_EQ(request.signal, 15);
  }
}

// ---- The transcript ----

TEST_F(LineEditorTest, TheTranscriptGetsTheLineAsTypedNotTheEcho) {
  console.writeText("? ");
  typed("abx{BS}c{Home}{Ins}>{Enter}");
  console.writeLineEnd();
  console.present();
  EXPECT_EQ(sink.transcript, "? >abc\n");
}

TEST_F(LineEditorTest, ABrokenLineIsTranscribedBeforeTheEnding) {
  console.writeText("? ");
  keyboard.type(keys("7\x03"));
  EXPECT_THROW(editLine(console, keyboard), BreakRequest);
  console.writeText("*Break*");
  console.present();
  EXPECT_EQ(sink.transcript, "? 7*Break*");
}

}  // namespace
}  // namespace textio
