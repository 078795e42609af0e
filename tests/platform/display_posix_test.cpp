#include "platform/display_posix.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/terminal_emulator.h"

namespace platform {
namespace {

// Records every write as it came.
struct MemorySink : ByteSink {
  std::vector<std::string> writes;
  void write(std::string_view bytes) override { writes.emplace_back(bytes); }
};

const std::string kHide = "\x1b[?25l";
const std::string kShow = "\x1b[?25h";
const std::string kHome = "\x1b[H";
const std::string kClear = "\x1b[2J";
const std::string kUnderline = "\x1b[3 q";
const std::string kBlock = "\x1b[1 q";

void put(Display& display, int row, int column, std::string_view text) {
  for (char c : text) display.at(row, column++) = static_cast<uint8_t>(c);
}

using testing_terminal::Terminal;

// The bytes of every present, fed to a terminal as well.
struct EmulatedSink : ByteSink {
  Terminal& terminal;
  std::string last;  ///< the bytes of the last write
  explicit EmulatedSink(Terminal& t) : terminal(t) {}
  void write(std::string_view bytes) override {
    last = bytes;
    terminal.feed(bytes);
  }
};

// What the terminal must show after a present: the display's cells (cut to
// the terminal, blanks beyond it) and, when the cursor is shown, its place
// and shape. Empty when it does.
std::string differenceFrom(Terminal& terminal, const Display& display, bool utf8) {
  std::string out;
  for (const std::string& e : terminal.errors) out += "terminal: " + e + "\n";
  for (int row = 1; row <= terminal.rows; ++row) {
    std::string want;
    for (int column = 1; column <= terminal.columns; ++column) {
      bool inside = row <= display.rows && column <= display.columns;
      want += inside ? std::string(cellBytes(display.at(row, column), utf8)) : " ";
    }
    if (terminal.rowText(row) != want)
      out += "row " + std::to_string(row) + ": [" + terminal.rowText(row) + "] not [" + want + "]\n";
  }
  bool visible = display.cursorVisible && display.cursorRow <= terminal.rows;
  if (terminal.visible != visible) out += "cursor visibility " + std::to_string(terminal.visible) + "\n";
  if (visible) {
    int column = std::min(display.cursorColumn, terminal.columns);
    if (terminal.row != display.cursorRow || terminal.column != column || terminal.pendingWrap)
      out += "cursor at " + std::to_string(terminal.row) + "," + std::to_string(terminal.column) +
             (terminal.pendingWrap ? " waiting to wrap" : "") + " not " + std::to_string(display.cursorRow) + "," +
             std::to_string(column) + "\n";
    int shape = display.cursorShape == CursorShape::Block ? 1 : 3;
    if (terminal.shape != shape) out += "cursor shape " + std::to_string(terminal.shape) + "\n";
  }
  return out;
}

// The screen of 80 by 25 with the text window as the scroll region, and an
// item prompt waiting on row 1: the keys of the line editor, one present each.
struct Typing : testing::Test {
  Display display{25, 80};
  Terminal terminal{25, 80, 24};
  EmulatedSink sink{terminal};
  TtyRenderer renderer{sink, TtyOptions{25, 80, 24, true}};

  void SetUp() override {
    prompt(1, "ITEM # 1 ? ");
    show();
  }
  void prompt(int row, std::string_view text) {
    put(display, row, 1, text);
    cursorAt(row, static_cast<int>(text.size()) + 1);
  }
  void cursorAt(int row, int column) {
    display.cursorRow = row;
    display.cursorColumn = column;
    display.cursorVisible = true;
  }
  // Presents; the bytes written, after the terminal was checked against the display.
  std::string show() {
    sink.last.clear();
    renderer.present(display);
    EXPECT_EQ(differenceFrom(terminal, display, true), "");
    return sink.last;
  }
  void scroll(int times) {
    for (int i = 0; i < times; ++i) display.scrollUp(24);
    display.scrolls += static_cast<uint64_t>(times);
  }
};

TEST_F(Typing, ACharacterAtTheEndOfTheLineIsItsOwnBytes) {
  put(display, 1, 12, "3");
  cursorAt(1, 13);
  EXPECT_EQ(show(), "3");
  display.at(1, 13) = 130;  // e acute of the PC character set
  cursorAt(1, 14);
  EXPECT_EQ(show(), "\xc3\xa9");
}

TEST_F(Typing, BackspaceAtTheEndStepsBackBlanksAndStepsBack) {
  put(display, 1, 12, "3");
  cursorAt(1, 13);
  show();
  put(display, 1, 12, " ");
  cursorAt(1, 12);
  EXPECT_EQ(show(), "\b \b");
}

TEST_F(Typing, InsertModeChangesTheShapeOnceAndTypesAlike) {
  display.cursorShape = CursorShape::Block;
  EXPECT_EQ(show(), kBlock);
  put(display, 1, 12, "1");
  cursorAt(1, 13);
  EXPECT_EQ(show(), "1");
  display.cursorShape = CursorShape::Underline;
  EXPECT_EQ(show(), kUnderline);
}

TEST_F(Typing, AnInsertionInTheMiddleSendsTheCellsThatChangedAndOneStepBack) {
  put(display, 1, 12, "1245");
  cursorAt(1, 14);
  show();
  put(display, 1, 14, "345");
  cursorAt(1, 15);
  EXPECT_EQ(show(), "345\b\b");
}

// Text that moves along its row by a character or a tab inserted or deleted
// in the middle of a long line: the terminal moves the cells (ICH, DCH), and
// only the new cells are sent, whatever the length of the rest of the line.
TEST_F(Typing, AnInsertionOrDeletionBeforeALongRestMovesTheCellsOnTheTerminal) {
  auto letters = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
    return text;
  };
  const std::string before = "ITEM # 1 ? 12";  // the cursor stands after it
  struct Case {
    const char* name;
    std::string rowBefore, rowAfter;
    int cursorAfter;
    std::string bytes;
  };
  const Case cases[] = {
      {"a character typed in insert mode, 60 cells before the end", before + letters(60),
       before + "X" + letters(60), 15, "\x1b[@X"},
      {"a character typed in insert mode, 15 cells before the end", before + letters(15),
       before + "X" + letters(15), 15, "\x1b[@X"},
      {"a tab in insert mode", before + letters(40), before + "        " + letters(40), 22, "\x1b[8@\x1b[8C"},
      {"Backspace 60 cells before the end", before + letters(60), "ITEM # 1 ? 1" + letters(60), 13, "\b\x1b[P"},
      {"Del 60 cells before the end", before + letters(60), before + letters(60).substr(1), 14, "\x1b[P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(display, 1, 1, std::string(80, ' '));
    put(display, 1, 1, c.rowBefore);
    cursorAt(1, static_cast<int>(before.size()) + 1);
    show();
    put(display, 1, 1, std::string(80, ' '));
    put(display, 1, 1, c.rowAfter);
    cursorAt(1, c.cursorAfter);
    EXPECT_EQ(show(), c.bytes);
  }
}

TEST_F(Typing, EnterAndTheNextPromptAreLineMovesAndThePrompt) {
  put(display, 1, 12, "3");
  cursorAt(1, 13);
  show();
  prompt(3, "ITEM # 2 ? ");
  EXPECT_EQ(show(), "\n\n\rITEM # 2 ? ");
}

TEST_F(Typing, AtTheBottomTheTextWindowScrollsByLineFeeds) {
  prompt(24, "ITEM # 15 ? 3");
  show();
  scroll(2);
  prompt(24, "ITEM # 16 ? ");
  EXPECT_EQ(show(), "\n\n\rITEM # 16 ? ");
  // The region is not named again for a scroll, and row 25 never moves.
  put(display, 25, 1, "1");
  cursorAt(24, 13);
  show();
  scroll(1);
  prompt(24, "ITEM # 17 ? ");
  EXPECT_EQ(show(), "\n\rITEM # 17 ? ");
}

// After the last column the terminal holds the cursor until the next
// character: it is moved on explicitly, never by that wrap.
TEST_F(Typing, TheLastColumnOfARowIsLeftByAnExplicitMove) {
  put(display, 1, 12, std::string(68, 'x'));
  cursorAt(2, 1);
  EXPECT_EQ(show(), std::string(68, 'x') + "\n\r");
  put(display, 1, 80, "y");  // the last cell again, the cursor stays below
  EXPECT_EQ(show(), "\x1b[1;80Hy\n\r");
  // On the bottom row the cell is written before the text window scrolls.
  prompt(24, std::string(79, 'z'));
  show();
  put(display, 24, 80, "z");
  scroll(1);
  cursorAt(24, 1);
  EXPECT_EQ(show(), "z\n\r");
  // A cursor shown on the last column after it was written.
  put(display, 24, 1, std::string(80, 'w'));
  cursorAt(24, 80);
  show();
  EXPECT_FALSE(terminal.pendingWrap);
}

TEST_F(Typing, TheCursorIsHiddenOnlyWhileItJumpsAbout) {
  // Two places away from the cursor: hidden around the update.
  put(display, 5, 40, "a");
  put(display, 9, 60, "b");
  std::string bytes = show();
  EXPECT_EQ(bytes.substr(0, kHide.size()), kHide);
  EXPECT_EQ(bytes.substr(bytes.size() - kShow.size()), kShow);
  // Text written along from the cursor, down a row and on: not hidden.
  prompt(3, "ITEM # 2 ? ");
  bytes = show();
  EXPECT_EQ(bytes.find(kHide), std::string::npos);
  EXPECT_EQ(bytes.find(kShow), std::string::npos);
}

TEST_F(Typing, AHiddenCursorGetsItsShapeWhenItIsShownAgain) {
  display.cursorVisible = false;
  EXPECT_EQ(show(), kHide);
  display.cursorShape = CursorShape::Block;
  EXPECT_EQ(show(), "");
  display.cursorVisible = true;
  EXPECT_EQ(show(), kBlock + kShow);
}

// Cursor moves alone, between presents that change no cell: the shortest form of each.
TEST(TtyRenderer, EachMoveTakesItsShortestForm) {
  struct Move {
    int fromRow, fromColumn, toRow, toColumn;
    std::string bytes;
    bool glyphs = false;  ///< row 2 shows glyphs of three bytes, not letters
  };
  const Move moves[] = {
      {2, 5, 2, 5, ""},
      {2, 5, 2, 6, "e"},          // a shown cell written again
      {2, 5, 2, 9, "efgh"},       // as short as ESC [ 4 C, and no jump
      {2, 2, 2, 9, "\x1b[9G"},
      {2, 5, 2, 4, "\b"},
      {2, 9, 2, 5, "\b\b\b\b"},
      {2, 9, 2, 2, "\ra"},
      {2, 9, 2, 1, "\r"},
      {2, 5, 3, 5, "\n"},
      {2, 5, 4, 1, "\n\n\r"},
      {3, 5, 2, 5, "\x1b[A"},
      {4, 5, 1, 1, "\x1b[H"},
      {1, 1, 4, 9, "\x1b[4;9H"},
      {4, 1, 5, 1, "\x1b[5H"},    // a line feed at the region's bottom row would scroll
      {5, 3, 4, 3, "\x1b[A"},
      {2, 1, 2, 2, "\xe2\x95\x94", true},  // a glyph of three bytes, as short as ESC [ C
      {2, 1, 2, 3, "\x1b[3G", true},
  };
  for (const Move& move : moves) {
    Display display(5, 10);
    Terminal terminal(5, 10, 4);
    EmulatedSink sink(terminal);
    TtyRenderer renderer(sink, TtyOptions{5, 10, 4, true});
    put(display, 2, 1, move.glyphs ? "\xc9\xbb\xc8\xbc" : "abcdefghij");
    display.cursorVisible = true;
    display.cursorRow = move.fromRow;
    display.cursorColumn = move.fromColumn;
    renderer.present(display);
    sink.last.clear();
    display.cursorRow = move.toRow;
    display.cursorColumn = move.toColumn;
    renderer.present(display);
    EXPECT_EQ(sink.last, move.bytes) << move.fromRow << "," << move.fromColumn << " to " << move.toRow << ","
                                     << move.toColumn;
    EXPECT_EQ(differenceFrom(terminal, display, true), "");
  }
}

// A small screen: 5 rows, the text window rows 1 to 4 as the scroll region.
struct SmallScreen : testing::Test {
  MemorySink sink;
  Display display{5, 10};
  TtyRenderer renderer{sink, TtyOptions{5, 10, 4, true}};

  // The first present clears the terminal; later tests look at what follows.
  void presentFirst() {
    renderer.present(display);
    sink.writes.clear();
  }
};

TEST_F(SmallScreen, FirstPresentClearsAndPlacesTheCursor) {
  put(display, 1, 1, "Hi");
  display.cursorColumn = 3;
  display.cursorVisible = true;
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], kHide + kHome + kClear + "Hi" + kUnderline + kShow);
}

TEST_F(SmallScreen, NothingChangedWritesNothing) {
  presentFirst();
  renderer.present(display);
  EXPECT_TRUE(sink.writes.empty());
}

TEST_F(SmallScreen, ScrollIsALineFeedAtTheBottomOfTheWindow) {
  put(display, 1, 1, "one");
  put(display, 2, 1, "two");
  put(display, 3, 1, "three");
  put(display, 4, 1, "four");
  presentFirst();
  display.scrollUp(4);
  ++display.scrolls;
  put(display, 4, 1, "five");
  display.cursorRow = 4;
  display.cursorColumn = 5;
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  // From the end of "four" the line feed scrolls; only the new bottom row is sent.
  EXPECT_EQ(sink.writes[0], "\n\rfive");
  // The scroll is not sent again.
  sink.writes.clear();
  renderer.present(display);
  EXPECT_TRUE(sink.writes.empty());
}

TEST_F(SmallScreen, MoreScrollsThanRowsBlankTheWindowOnce) {
  put(display, 1, 1, "one");
  presentFirst();
  for (int i = 0; i < 6; ++i) display.scrollUp(4);
  display.scrolls += 6;
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], "\n\n\n\n\n\n\n");  // three rows down to the bottom, four scrolls
}

TEST_F(SmallScreen, ClearThenTextSendsOnlyTheText) {
  put(display, 2, 1, "old");
  presentFirst();
  display.blank();
  ++display.clears;
  display.scrolls += 3;  // scrolls before a clear do not matter
  put(display, 1, 1, "new");
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], kHome + kClear + "new");
}

TEST_F(SmallScreen, ChangedCellAloneIsSent) {
  presentFirst();
  display.at(3, 5) = 'X';
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  // Two rows down and four shown blanks written again: as short as ESC [ 3 ; 5 H.
  EXPECT_EQ(sink.writes[0], "\n\n    X");
}

TEST_F(SmallScreen, NearbyChangesShareOneCursorMoveAndFarOnesDoNot) {
  presentFirst();
  put(display, 2, 1, "a");
  put(display, 2, 4, "b");   // a gap of two unchanged cells is rewritten
  put(display, 2, 10, "c");  // a gap of five is skipped with a cursor move
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], "\na  b\x1b[5Cc");
}

TEST_F(SmallScreen, BellAndCursorShapeAndVisibility) {
  presentFirst();
  display.bells += 2;
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], "\a\a");

  sink.writes.clear();
  display.cursorVisible = true;
  display.cursorShape = CursorShape::Block;
  display.cursorColumn = 4;
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], "   " + kBlock + kShow);

  sink.writes.clear();
  display.cursorVisible = false;
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], kHide);
}

TEST_F(SmallScreen, BellsComeFirstAndAtMostFour) {
  presentFirst();
  display.bells += 9;
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], "\a\a\a\a");
  // The bells are not sounded again.
  sink.writes.clear();
  renderer.present(display);
  EXPECT_TRUE(sink.writes.empty());
}

TEST_F(SmallScreen, ControlCodesShowAsGlyphs) {
  presentFirst();
  put(display, 1, 1, std::string("\x1b\x07\x0d\x9b\x7f", 5));
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], "\xe2\x86\x90\xe2\x80\xa2\xe2\x99\xaa\xc2\xa2\xe2\x8c\x82");
}

TEST(TtyRenderer, EightBitTerminalShowsQuestionMarks) {
  MemorySink sink;
  Display display(2, 4);
  TtyRenderer renderer(sink, TtyOptions{2, 4, 1, false});
  put(display, 1, 1, std::string("\x01\xc9" "a", 3));
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], kHide + kHome + kClear + "??a");
}

TEST(TtyRenderer, NoCellBytesAreControls) {
  for (bool utf8 : {true, false}) {
    for (int code = 0; code < 256; ++code) {
      std::string bytes(cellBytes(static_cast<uint8_t>(code), utf8));
      ASSERT_FALSE(bytes.empty());
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<uint8_t>(bytes[i]);
        EXPECT_FALSE(b < 0x20 || b == 0x7F) << code;
        // No C1 control either: U+0080 to U+009F would be C2 80 to C2 9F.
        if (b == 0xC2 && i + 1 < bytes.size()) {
          EXPECT_GE(static_cast<uint8_t>(bytes[i + 1]), 0xA0) << code;
        }
      }
    }
  }
}

TEST(TtyRenderer, TerminalOneRowShortLeavesOutTheBottomRow) {
  MemorySink sink;
  Display display(5, 10);
  TtyRenderer renderer(sink, TtyOptions{4, 10, 4, true});
  put(display, 4, 1, "last");
  put(display, 5, 1, "keys");
  display.cursorRow = 4;
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], kHide + kHome + kClear + "\n\n\nlast");
}

TEST(TtyRenderer, ShortTerminalFollowsTheCursor) {
  MemorySink sink;
  Display display(6, 4);
  TtyRenderer renderer(sink, TtyOptions{3, 4, 0, true});
  put(display, 1, 1, "r1");
  renderer.present(display);
  sink.writes.clear();

  put(display, 5, 1, "r5");
  display.cursorRow = 5;
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  // Rows 3 to 5 are shown on terminal rows 1 to 3.
  EXPECT_EQ(sink.writes[0], kHome + kClear + "\n\nr5");
}

TEST(TtyRenderer, NarrowTerminalCutsRows) {
  MemorySink sink;
  Display display(2, 6);
  TtyRenderer renderer(sink, TtyOptions{2, 3, 1, true});
  put(display, 1, 1, "abcdef");
  display.cursorColumn = 6;
  display.cursorVisible = true;
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  // The cursor on the terminal's last column, reached again from column 1.
  EXPECT_EQ(sink.writes[0], kHide + kHome + kClear + "abc" + "\rab" + kUnderline + kShow);
}

// The terminal may move or rewrap its rows when resized: the whole display is
// drawn again at once, cut to the new size, and again when it grows back; the
// scroll region is named again, or reset where the terminal is too short for it.
TEST_F(SmallScreen, AResizeDrawsTheLastDisplayAgainCutToTheNewSize) {
  put(display, 1, 1, "top");
  put(display, 4, 1, "bottom row");
  display.cursorRow = 4;
  display.cursorColumn = 7;
  display.cursorVisible = true;
  presentFirst();

  renderer.resize(3, 4);
  ASSERT_EQ(sink.writes.size(), 1u);
  // Rows 2 to 4 on terminal rows 1 to 3, four columns of each; the cursor on the last column.
  EXPECT_EQ(sink.writes[0], kHide + "\x1b[r" + kClear + "\n\nbott" + "\rbot" + kUnderline + kShow);
  sink.writes.clear();

  renderer.resize(5, 10);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0],
            kHide + "\x1b[1;4r" + kClear + "top" + "\n\n\n\r" + "bottom row" + "\x1b[7G" + kUnderline + kShow);
}

TEST(TtyRenderer, AResizeBeforeAnyPresentDrawsNothing) {
  MemorySink sink;
  TtyRenderer renderer(sink, TtyOptions{5, 10, 4, true});
  renderer.resize(3, 4);
  renderer.redrawWhole();
  EXPECT_TRUE(sink.writes.empty());
}

// After a stop the terminal may show anything: the whole display comes back,
// with the scroll region, the cursor's place, shape and visibility.
TEST(TtyRenderer, RedrawWholeForgetsWhatTheTerminalShowed) {
  Display display(5, 10);
  Terminal terminal(5, 10, 4);
  EmulatedSink sink(terminal);
  TtyRenderer renderer(sink, TtyOptions{5, 10, 4, true});
  put(display, 2, 1, "ab");
  display.cursorRow = 2;
  display.cursorColumn = 3;
  display.cursorVisible = true;
  display.cursorShape = CursorShape::Block;
  renderer.present(display);
  terminal.scramble(5, 10);
  renderer.redrawWhole();
  EXPECT_EQ(sink.last, kHide + "\x1b[1;4r" + kClear + "\nab" + kBlock + kShow);
  EXPECT_EQ(differenceFrom(terminal, display, true), "");
  EXPECT_EQ(terminal.bottom, 4);
}

// Random changes of the display, presented one after another, sometimes with
// a resize or a stop that leaves the terminal scrambled: after every present
// the terminal shows the display's cells and cursor.
TEST(TtyRenderer, RandomChangesReplayedOnATerminalGiveTheDisplay) {
  struct Setup {
    int rows, columns, region;
    std::vector<std::pair<int, int>> terminalSizes;  // the first at the start, the rest after resizes
  };
  const Setup setups[] = {
      {25, 80, 24, {{25, 80}, {30, 100}, {25, 60}}},
      {5, 10, 4, {{5, 10}, {6, 12}, {5, 7}}},
      {4, 6, 0, {{4, 6}, {5, 9}}},
      {3, 3, 2, {{3, 3}, {3, 2}, {4, 4}}},
  };
  for (const Setup& setup : setups) {
    for (bool utf8 : {true, false}) {
      for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        auto code = [&]() -> uint8_t {
          int kind = below(10);
          if (kind < 3) return ' ';
          if (kind < 8) return static_cast<uint8_t>('a' + below(26));
          return static_cast<uint8_t>(below(256));
        };
        Display display(setup.rows, setup.columns);
        auto [startRows, startColumns] = setup.terminalSizes[0];
        Terminal terminal(startRows, startColumns, setup.region);
        EmulatedSink sink(terminal);
        TtyRenderer renderer(sink, TtyOptions{startRows, startColumns, setup.region, utf8});
        for (int step = 0; step < 150; ++step) {
          int scrollsCounted = 0;
          int bellsMade = 0;
          for (int change = below(4); change >= 0; --change) {
            switch (below(12)) {
              case 0:
              case 1:
                display.at(1 + below(setup.rows), 1 + below(setup.columns)) = code();
                break;
              case 2:
              case 3: {  // text written along a row from the cursor
                int row = display.cursorRow;
                for (int n = below(setup.columns); n > 0 && display.cursorColumn <= setup.columns; --n)
                  display.at(row, display.cursorColumn++) = code();
                display.cursorColumn = std::min(display.cursorColumn, setup.columns);
                break;
              }
              case 4:
                for (int n = 1 + below(3); n > 0; --n) display.scrollUp(setup.rows - 1);
                scrollsCounted += 1;
                break;
              case 5:
                display.blank();
                ++display.clears;
                break;
              case 6:
              case 7:
                display.cursorRow = 1 + below(setup.rows);
                display.cursorColumn = 1 + below(setup.columns);
                break;
              case 8: display.cursorVisible = !display.cursorVisible; break;
              case 9:
                display.cursorShape = below(2) ? CursorShape::Block : CursorShape::Underline;
                break;
              case 10: bellsMade += below(3); break;
              case 11: break;
            }
          }
          // The scrolls counted above may be fewer than made: the renderer draws the difference.
          if (scrollsCounted > 0 && below(2)) scrollsCounted = 1;
          display.scrolls += static_cast<uint64_t>(scrollsCounted);
          display.bells += static_cast<uint64_t>(bellsMade);
          int bellsBefore = terminal.bells;
          int pending = bellsMade;
          renderer.present(display);
          ASSERT_EQ(differenceFrom(terminal, display, utf8), "")
              << setup.rows << "x" << setup.columns << " seed " << seed << " step " << step << " bytes "
              << testing::PrintToString(sink.last);
          EXPECT_EQ(terminal.bells - bellsBefore, std::min(pending, 4));
          if (below(25) == 0) {
            if (below(2)) {
              auto [rows, columns] = setup.terminalSizes[static_cast<std::size_t>(below(
                  static_cast<int>(setup.terminalSizes.size())))];
              terminal.scramble(rows, columns);
              renderer.resize(rows, columns);
            } else {
              terminal.scramble(terminal.rows, terminal.columns);  // a stop: the size is the same
              renderer.redrawWhole();
            }
            ASSERT_EQ(differenceFrom(terminal, display, utf8), "")
                << "after a redraw, seed " << seed << " step " << step;
          }
        }
      }
    }
  }
}

TEST(TtyRenderer, LeavesTheCursorBelowTheLastOutput) {
  MemorySink sink;
  Display display(5, 10);
  TtyRenderer renderer(sink, TtyOptions{5, 10, 4, true});
  EXPECT_EQ(renderer.leaveBelowLastOutput(display), "");  // nothing shown yet
  renderer.present(display);
  put(display, 2, 1, "ITEM # 5 ?");
  display.cursorRow = 2;
  display.cursorColumn = 11;
  EXPECT_EQ(renderer.leaveBelowLastOutput(display), "\x1b[3;1H");
  // After a line end the cursor already stands below the output.
  display.cursorRow = 4;
  display.cursorColumn = 1;
  EXPECT_EQ(renderer.leaveBelowLastOutput(display), "\x1b[4;1H");
  // Output on the bottom row: the terminal scrolls once more.
  put(display, 5, 1, "1");
  EXPECT_EQ(renderer.leaveBelowLastOutput(display), "\x1b[5;1H\r\n");
  renderer.present(display);
  EXPECT_EQ(renderer.leaveBelowShownOutput(), "\x1b[5;1H\r\n");
}

// A stop with the function-key line on: the line is blanked and the cursor
// goes below the text above it, so the terminal neither scrolls nor keeps the
// labels; the next whole draw brings the line back.
TEST(TtyRenderer, AStopBlanksTheBottomRowAndLeavesTheCursorBelowTheText) {
  Terminal terminal(5, 10, 4);
  EmulatedSink sink(terminal);
  Display display(5, 10);
  TtyRenderer renderer(sink, TtyOptions{5, 10, 4, true});
  put(display, 1, 1, "ITEM # 1 ?");
  put(display, 5, 1, "1       2");
  renderer.present(display);
  terminal.feed(renderer.leaveForStop());
  EXPECT_EQ(terminal.errors, std::vector<std::string>{});
  EXPECT_EQ(terminal.rowText(5), std::string(10, ' '));
  EXPECT_EQ(terminal.rowText(1), "ITEM # 1 ?");
  EXPECT_EQ(terminal.row, 2);
  EXPECT_EQ(terminal.column, 1);
  renderer.redrawWhole();
  EXPECT_EQ(differenceFrom(terminal, display, true), "");
  // Without the line the stop writes only the move.
  put(display, 5, 1, "         ");
  renderer.present(display);
  EXPECT_EQ(renderer.leaveForStop(), "\x1b[2;1H");
}

TEST(TranscriptSink, WritesTheTranscriptAsPlainText) {
  MemorySink sink;
  Display display(5, 10);
  TranscriptSink transcript(sink);
  display.bells = 1;
  display.scrolls = 2;
  transcript.present(display, std::string("A B\n\f\x01\xc9\x7f\x1b\n", 10));
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], "A B\n\f\xe2\x98\xba\xe2\x95\x94\xe2\x8c\x82\xe2\x86\x90\n");

  sink.writes.clear();
  transcript.present(display);
  EXPECT_TRUE(sink.writes.empty());
}

}  // namespace
}  // namespace platform
