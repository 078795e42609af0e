/*
 * Checks the layout rules that printText, printNumber and printWithTemplate apply to a channel:
 * zones, fitting an item on the line, number format and template fields. Most tests use a channel
 * that only records bytes and counts columns, moved to a start column and then cleared so that
 * just the output under test remains. The last two print to a faked screen, where the console's
 * own wrapping joins in.
 */
#include "textio/output.h"

#include <gtest/gtest.h>

#include <string>

#include "support/screen_fixture.h"

namespace textio {
namespace {

using testing_support::ScreenFixture;

// A channel that records its bytes, with a line end of "\n".
class RecordingChannel : public OutputChannel {
 public:
  explicit RecordingChannel(int width) : width_(width) {}
  // A width of 0 stands for a channel without a line edge.
  int lineWidth() const override { return width_; }
  int column() const override { return column_; }
  // Never wraps, so the column can run past the width; a line end appears in bytes only when the
  // printing code asks for one.
  void writeText(std::string_view text) override {
    bytes += text;
    column_ += static_cast<int>(text.size());
  }
  void writeLineEnd() override {
    bytes += '\n';
    column_ = 1;
  }
  // Moves forward only: the target must not be left of the current column, or the count would turn
  // into a huge unsigned length.
  void moveTo(int column) {
    bytes += std::string(static_cast<std::size_t>(column - column_), '.');
    column_ = column;
  }
  std::string bytes;

 private:
  int width_;
  int column_ = 1;
};

struct ZoneCase {
  int from;
  std::string expected;  // what the zone move writes
  int column;            // the column after it
};

// Zones start every 14 columns, at 1, 15, 29, 43 and 57. From 5 that takes 10 blanks to reach 15.
// From 57 the next start would be 71, whose zone would end in column 84, past the edge at 80, so
// the line ends instead.
TEST(ZoneRule, MovesToTheNextZoneOrEndsTheLine) {
  const ZoneCase cases[] = {
      {1, std::string(14, ' '), 15}, {5, std::string(10, ' '), 15}, {15, std::string(14, ' '), 29},
      {56, " ", 57},                 {57, "\n", 1},                  {60, "\n", 1},
      {81, "\n", 1},
  };
  for (const auto& c : cases) {
    RecordingChannel channel(80);
    channel.moveTo(c.from);
    channel.bytes.clear();
    printText(channel, "", PrintSeparator::Zone);
    EXPECT_EQ(channel.bytes, c.expected) << "from column " << c.from;
    EXPECT_EQ(channel.column(), c.column) << "from column " << c.from;
  }
}

// From 75 the next start is 1 + 6 * 14 = 85, reached with 10 blanks.
TEST(ZoneRule, ChannelWithoutWidthAlwaysWritesBlanks) {
  RecordingChannel channel(0);
  channel.moveTo(75);
  channel.bytes.clear();
  printText(channel, "", PrintSeparator::Zone);
  EXPECT_EQ(channel.bytes, std::string(10, ' '));
  EXPECT_EQ(channel.column(), 85);
}

// An item fits if start + length - 1 is at most the width: " 4 " from 79 would end in 81, from 78
// in 80. At column 1 no line end is written however long the item is, since a new line would gain
// nothing.
TEST(FitRule, ItemThatWouldPassTheEdgeStartsANewLine) {
  struct Case {
    int from;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {79, " 4 ", "\n 4 "},                            // the trailing blank counts
      {78, " 4 ", " 4 "},                              // ends in column 80
      {1, std::string(100, 'x'), std::string(100, 'x')},  // longer than a line: no line end
      {2, std::string(80, 'x'), "\n" + std::string(80, 'x')},
  };
  for (const auto& c : cases) {
    RecordingChannel channel(80);
    channel.moveTo(c.from);
    channel.bytes.clear();
    printText(channel, c.text, PrintSeparator::None);
    EXPECT_EQ(channel.bytes, c.expected) << "from column " << c.from;
  }
}

TEST(FitRule, ChannelWithoutWidthNeverBreaks) {
  RecordingChannel channel(0);
  channel.moveTo(200);
  channel.bytes.clear();
  printText(channel, "abc", PrintSeparator::LineEnd);
  EXPECT_EQ(channel.bytes, "abc\n");
}

// A positive number is written with a blank on each side. "MEAN =" and the 14 characters of the
// number lead to column 21, and 8 more blanks reach zone 29.
TEST(PrintNumber, WorkedLines) {
  RecordingChannel channel(80);
  printText(channel, "TOTAL =", PrintSeparator::None);
  printNumber(channel, 23, PrintSeparator::LineEnd);
  printText(channel, "ITEM", PrintSeparator::Zone);
  printText(channel, "SCORE", PrintSeparator::LineEnd);
  printText(channel, "MEAN =", PrintSeparator::None);
  printNumber(channel, 1.0f / 12.0f, PrintSeparator::Zone);
  EXPECT_EQ(channel.bytes, "TOTAL = 23 \nITEM          SCORE\nMEAN = 8.333334E-02         ");
  EXPECT_EQ(channel.column(), 29);
}

// A value too wide for its field is not cut: 100 in a field of two is written whole behind a %
// sign.
TEST(PrintWithTemplate, FieldIsRightAlignedAndEndsTheLine) {
  RecordingChannel channel(80);
  printWithTemplate(channel, " (##)", 0);
  printWithTemplate(channel, " (##)", 13);
  printWithTemplate(channel, "   (##)", 9);
  printWithTemplate(channel, " (##)", 100);
  EXPECT_EQ(channel.bytes, " ( 0)\n (13)\n   ( 9)\n (%100)\n");
}

TEST(ScreenPrinting, HundredCharactersAfterSeventyEight) {
  ScreenFixture screen;
  printText(screen.console, std::string(78, 'a'), PrintSeparator::None);
  printText(screen.console, std::string(100, 'b'), PrintSeparator::LineEnd);
  EXPECT_EQ(screen.row(1), std::string(78, 'a'));
  EXPECT_EQ(screen.row(2), std::string(80, 'b'));
  EXPECT_EQ(screen.row(3), std::string(20, 'b'));
  EXPECT_EQ(screen.console.row(), 4);
}

// The full row has already moved the cursor down, so the line end adds nothing. The printer
// channel differs and prints an empty line here.
TEST(ScreenPrinting, EightyCharacterLineLeavesNoEmptyRow) {
  ScreenFixture screen;
  printText(screen.console, std::string(80, '-'), PrintSeparator::LineEnd);
  printText(screen.console, "next", PrintSeparator::LineEnd);
  EXPECT_EQ(screen.row(1), std::string(80, '-'));
  EXPECT_EQ(screen.row(2), "next");
}

}  // namespace
}  // namespace textio
