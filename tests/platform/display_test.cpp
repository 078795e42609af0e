#include "platform/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// The screen as plain rows of text, scrolled the obvious way: the model the grid must match.
struct PlainRows {
  std::vector<std::string> rows;
  void scrollUp(int lastRow) {
    rows.erase(rows.begin());
    rows.insert(rows.begin() + (lastRow - 1), std::string(rows.front().size(), ' '));
  }
};

void write(Display& display, PlainRows& plain, int row, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    display.at(row, static_cast<int>(i) + 1) = static_cast<uint8_t>(text[i]);
    plain.rows[static_cast<std::size_t>(row - 1)][i] = text[i];
  }
}

void expectSame(const Display& display, const PlainRows& plain, const std::string& when) {
  std::string all;
  for (int row = 1; row <= display.rows; ++row) {
    EXPECT_EQ(display.rowText(row), plain.rows[static_cast<std::size_t>(row - 1)]) << when << ", row " << row;
    all += plain.rows[static_cast<std::size_t>(row - 1)];
  }
  const std::vector<uint8_t> cells = display.cellsInOrder();
  EXPECT_EQ(std::string(cells.begin(), cells.end()), all) << when;
}

// Scrolls of the text window (every row but the last), of a shorter window, and of the whole
// screen, many more than there are rows, with rows written between them: every row shows what
// scrolling rows of text shows, the rows below the scrolled part never move, and a clear
// blanks all of it.
TEST(Display, ScrollsMoveTheRowsAboveTheLastAndKeepTheRowsBelow) {
  Display display(5, 4);
  PlainRows plain{std::vector<std::string>(5, "    ")};
  write(display, plain, 1, "aaaa");
  write(display, plain, 2, "bbbb");
  write(display, plain, 3, "cc");
  write(display, plain, 4, "dddd");
  write(display, plain, 5, "KEYS");
  expectSame(display, plain, "before any scroll");
  const int lastRows[] = {4, 4, 3, 4, 5, 2, 4, 4, 1, 5, 4, 3, 4, 4, 4};
  int step = 0;
  for (int lastRow : lastRows) {
    display.scrollUp(lastRow);
    plain.scrollUp(lastRow);
    const std::string when = "after scroll " + std::to_string(++step) + " of rows 1 to " + std::to_string(lastRow);
    expectSame(display, plain, when);
    write(display, plain, lastRow, std::string(1, static_cast<char>('e' + step)) + std::to_string(step));
    expectSame(display, plain, when + " and a write");
  }
  display.blank();
  expectSame(display, PlainRows{std::vector<std::string>(5, "    ")}, "after the clear");
}

}  // namespace
}  // namespace platform
