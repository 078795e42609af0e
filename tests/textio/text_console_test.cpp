/*
 * Writes text through the console of a ScreenFixture and compares three views of the outcome: the
 * console's own row and column, the rows and counters of the display, and the transcript in the
 * sink. The last row lies outside the text window, so 25 rows leave 24 for text, and scrolling
 * moves those 24. Rows and columns count from 1.
 */
#include "textio/text_console.h"

#include <gtest/gtest.h>

#include "support/screen_fixture.h"

namespace textio {
namespace {

using testing_support::ScreenFixture;

// The wrap is deferred. After 79 dots and the "x" the console's column is 81, one past the edge,
// while the display cursor stays at 80. The "y" then moves to row 2 before it is placed, which
// leaves column 2.
TEST(TextConsole, CharacterInColumnEightyWaitsForTheNextOne) {
  ScreenFixture screen;
  screen.console.writeText(std::string(79, '.'));
  screen.console.writeText("x");
  EXPECT_EQ(screen.console.column(), 81);
  EXPECT_EQ(screen.console.row(), 1);
  EXPECT_EQ(screen.display.cursorColumn, 80);
  screen.console.writeText("y");
  EXPECT_EQ(screen.console.row(), 2);
  EXPECT_EQ(screen.row(2), "y");
  EXPECT_EQ(screen.console.column(), 2);
}

TEST(TextConsole, LineEndAfterAFullRowMovesOnce) {
  ScreenFixture screen;
  screen.console.writeText(std::string(80, 'x'));
  screen.console.writeLineEnd();
  EXPECT_EQ(screen.console.row(), 2);
  EXPECT_EQ(screen.console.column(), 1);
}

TEST(TextConsole, ScrollingKeepsTheBottomRowBlank) {
  ScreenFixture screen;
  for (int i = 1; i <= 30; ++i) {
    screen.console.writeText("line " + std::to_string(i));
    screen.console.writeLineEnd();
  }
  // 30 lines and the line end after the last: rows 1 to 23 hold lines 8 to 30.
  EXPECT_EQ(screen.row(1), "line 8");
  EXPECT_EQ(screen.row(23), "line 30");
  EXPECT_EQ(screen.row(24), "");
  EXPECT_EQ(screen.row(25), "");
  EXPECT_EQ(screen.console.row(), 24);
  // Twenty-three line ends bring the cursor from row 1 to row 24, and each of the other seven
  // scrolls once.
  EXPECT_EQ(screen.display.scrolls, 7u);
}

TEST(TextConsole, WrappingFromTheLastRowScrolls) {
  ScreenFixture screen;
  screen.console.moveCursor(24, 1);
  screen.console.writeText(std::string(85, 'w'));
  EXPECT_EQ(screen.row(23), std::string(80, 'w'));
  EXPECT_EQ(screen.row(24), std::string(5, 'w'));
  EXPECT_EQ(screen.row(25), "");
}

TEST(TextConsole, ClearBlanksEverythingAndHomesTheCursor) {
  ScreenFixture screen;
  screen.console.writeText("hello");
  screen.console.writeLineEnd();
  screen.console.clearScreen();
  EXPECT_EQ(screen.row(1), "");
  EXPECT_EQ(screen.console.row(), 1);
  EXPECT_EQ(screen.console.column(), 1);
  EXPECT_EQ(screen.display.clears, 1u);
}

TEST(TextConsole, OtherSizesUseEveryRowButTheLast) {
  ScreenFixture screen(10, 40);
  EXPECT_EQ(screen.console.textWindowRows(), 9);
  EXPECT_EQ(screen.console.lineWidth(), 40);
  for (int i = 0; i < 12; ++i) screen.console.writeLineEnd();
  EXPECT_EQ(screen.console.row(), 9);
}

TEST(TextConsole, TranscriptHoldsCharactersRowMovesAndClears) {
  ScreenFixture screen;
  screen.console.writeText("ab");
  screen.console.writeLineEnd();
  // The 81st "c" wraps and adds a line end to the transcript. The clear then finds "cd"
  // unfinished, so a line end goes in before the form feed.
  screen.console.writeText(std::string(81, 'c'));
  screen.console.writeText("d");
  screen.console.clearScreen();
  screen.console.present();
  EXPECT_EQ(screen.sink.transcript, "ab\n" + std::string(80, 'c') + "\ncd\n\f");
}

TEST(TextConsole, FunctionKeyLineShowsOnlyTheKeyNumbers) {
  ScreenFixture screen;
  screen.console.setFunctionKeyLine(true);
  EXPECT_EQ(screen.row(25).substr(0, 17), "1       2       3");
  screen.console.setFunctionKeyLine(false);
  EXPECT_EQ(screen.row(25), "");
}

}  // namespace
}  // namespace textio
