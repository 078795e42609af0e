#include "platform/display_posix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"

namespace platform {
namespace {

// Records every write as it came.
struct MemorySink : ByteSink {
  std::vector<std::string> writes;
  void write(std::string_view bytes) override { writes.emplace_back(bytes); }
};

const std::string kHide = "\x1b[?25l";
const std::string kShow = "\x1b[?25h";
const std::string kClear = "\x1b[H\x1b[2J";
const std::string kUnderline = "\x1b[3 q";
const std::string kBlock = "\x1b[1 q";

void put(Display& display, int row, int column, std::string_view text) {
  for (char c : text) display.at(row, column++) = static_cast<uint8_t>(c);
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
  EXPECT_EQ(sink.writes[0], kHide + kClear + "\x1b[1;1HHi" + "\x1b[1;3H" + kUnderline + kShow);
}

TEST_F(SmallScreen, ChangedCellAloneIsSent) {
  presentFirst();
  display.at(3, 5) = 'X';
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], kHide + "\x1b[3;5HX" + "\x1b[1;1H");
}

TEST_F(SmallScreen, NearbyChangesShareOneCursorMoveAndFarOnesDoNot) {
  presentFirst();
  put(display, 2, 1, "a");
  put(display, 2, 4, "b");   // a gap of two unchanged cells is rewritten
  put(display, 2, 10, "c");  // a gap of five is skipped with a cursor move
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], kHide + "\x1b[2;1Ha  b" + "\x1b[2;10Hc" + "\x1b[1;1H");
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
  ++display.pendingScrolls;
  put(display, 4, 1, "five");
  display.cursorRow = 4;
  display.cursorColumn = 5;
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  // The rows that moved up are not sent again: only the new bottom row.
  EXPECT_EQ(sink.writes[0], kHide + "\x1b[1;4r\x1b[4;1H\n" + "\x1b[4;1Hfive" + "\x1b[4;5H");
  EXPECT_EQ(display.pendingScrolls, 0);
}

TEST_F(SmallScreen, MoreScrollsThanRowsBlankTheWindowOnce) {
  put(display, 1, 1, "one");
  presentFirst();
  for (int i = 0; i < 6; ++i) display.scrollUp(4);
  display.pendingScrolls = 6;
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], kHide + "\x1b[1;4r\x1b[4;1H\n\n\n\n" + "\x1b[1;1H");
}

TEST_F(SmallScreen, ClearThenTextSendsOnlyTheText) {
  put(display, 2, 1, "old");
  presentFirst();
  display.blank();
  display.pendingClear = true;
  display.pendingScrolls = 3;  // scrolls before a clear do not matter
  put(display, 1, 1, "new");
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], kHide + kClear + "\x1b[1;1Hnew" + "\x1b[1;1H");
}

TEST_F(SmallScreen, BellAndCursorShapeAndVisibility) {
  presentFirst();
  display.pendingBells = 2;
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], kHide + "\a\a" + "\x1b[1;1H");
  EXPECT_EQ(display.pendingBells, 0);

  sink.writes.clear();
  display.cursorVisible = true;
  display.cursorShape = CursorShape::Block;
  display.cursorColumn = 4;
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], "\x1b[1;4H" + kBlock + kShow);

  sink.writes.clear();
  display.cursorVisible = false;
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], kHide);
}

TEST_F(SmallScreen, ControlCodesShowAsGlyphs) {
  presentFirst();
  put(display, 1, 1, std::string("\x1b\x07\x0d\x9b\x7f", 5));
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], kHide + "\x1b[1;1H" + "\xe2\x86\x90\xe2\x80\xa2\xe2\x99\xaa\xc2\xa2\xe2\x8c\x82" +
                                "\x1b[1;1H");
}

TEST(TtyRenderer, EightBitTerminalShowsQuestionMarks) {
  MemorySink sink;
  Display display(2, 4);
  TtyRenderer renderer(sink, TtyOptions{2, 4, 1, false});
  put(display, 1, 1, std::string("\x01\xc9" "a", 3));
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], kHide + kClear + "\x1b[1;1H??a" + "\x1b[1;1H" + kUnderline);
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
  EXPECT_EQ(sink.writes[0], kHide + kClear + "\x1b[4;1Hlast" + "\x1b[4;1H" + kUnderline);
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
  EXPECT_EQ(sink.writes[0], kHide + kClear + "\x1b[3;1Hr5" + "\x1b[3;1H");
}

TEST(TtyRenderer, NarrowTerminalCutsRows) {
  MemorySink sink;
  Display display(2, 6);
  TtyRenderer renderer(sink, TtyOptions{2, 3, 1, true});
  put(display, 1, 1, "abcdef");
  display.cursorColumn = 6;
  renderer.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], kHide + kClear + "\x1b[1;1Habc" + "\x1b[1;3H" + kUnderline);
}

// The terminal may move or rewrap its rows when resized: the whole display is
// drawn again at once, cut to the new size, and again when it grows back.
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
  EXPECT_EQ(sink.writes[0], kHide + kClear + "\x1b[3;1Hbott" + "\x1b[3;4H" + kShow);
  sink.writes.clear();

  renderer.resize(5, 10);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], kHide + kClear + "\x1b[1;1Htop" + "\x1b[4;1Hbottom row" + "\x1b[4;7H" + kShow);
}

TEST(TtyRenderer, AResizeBeforeAnyPresentDrawsNothing) {
  MemorySink sink;
  TtyRenderer renderer(sink, TtyOptions{5, 10, 4, true});
  renderer.resize(3, 4);
  EXPECT_TRUE(sink.writes.empty());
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

TEST(TranscriptSink, WritesTheTranscriptAsPlainText) {
  MemorySink sink;
  Display display(5, 10);
  TranscriptSink transcript(sink);
  display.transcript = std::string("A B\n\f\x01\xc9\x7f\x1b\n", 10);
  display.pendingBells = 1;
  display.pendingScrolls = 2;
  transcript.present(display);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], "A B\n\f\xe2\x98\xba\xe2\x95\x94\xe2\x8c\x82\xe2\x86\x90\n");
  EXPECT_TRUE(display.transcript.empty());
  EXPECT_EQ(display.pendingBells, 0);
  EXPECT_EQ(display.pendingScrolls, 0);

  sink.writes.clear();
  transcript.present(display);
  EXPECT_TRUE(sink.writes.empty());
}

}  // namespace
}  // namespace platform
