#pragma once
// A small terminal for tests of the renderer's bytes: it knows the sequences
// the renderer may send and follows xterm's rules for the scroll region, the
// margins, the last column and the insertion and deletion of characters. It is strict where terminals differ: a
// relative move left or right while the cursor waits in the last column to
// wrap is an error, and so is an insert or delete of more than half the cells
// from the cursor to the row's end, and any byte or sequence it does not know.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::testing_terminal {

struct Terminal {
  int rows;
  int columns;
  std::vector<std::string> cells;  ///< each cell's glyph as its UTF-8 bytes
  int row = 1;
  int column = 1;
  bool pendingWrap = false;  ///< the last column was written: the next character wraps first
  int top = 1;               ///< the scroll region
  int bottom;
  bool visible = true;
  int shape = 0;  ///< n of the last ESC [ n SP q
  int bells = 0;
  std::vector<std::string> errors;

  Terminal(int rowCount, int columnCount, int regionBottom = 0)
      : rows(rowCount),
        columns(columnCount),
        cells(static_cast<std::size_t>(rowCount * columnCount), " "),
        bottom(regionBottom > 0 ? regionBottom : rowCount) {}

  std::string& at(int r, int c) { return cells[static_cast<std::size_t>((r - 1) * columns + (c - 1))]; }
  std::string rowText(int r) {
    std::string text;
    for (int c = 1; c <= columns; ++c) text += at(r, c);
    return text;
  }

  /// What a terminal may do when resized or used by another program: its
  /// cells, cursor, region and cursor state are no longer what was drawn.
  void scramble(int newRows, int newColumns) {
    rows = newRows;
    columns = newColumns;
    cells.assign(static_cast<std::size_t>(rows * columns), "#");
    row = rows;
    column = columns;
    pendingWrap = true;
    top = 1;
    bottom = rows;
    visible = true;
    shape = 0;
  }

  void feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<uint8_t>(bytes[i]);
      if (b == 0x1b) {
        i = escape(bytes, i);
      } else if (b < 0x20 || b == 0x7f) {
        control(b);
        ++i;
      } else {
        std::size_t length = b < 0x80 ? 1 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : 2;
        if (b >= 0x80 && b < 0xc0) error("a UTF-8 continuation byte without its lead");
        print(std::string(bytes.substr(i, length)));
        i += length;
      }
    }
  }

 private:
  void error(std::string what) { errors.push_back(std::move(what)); }

  void scrollUp() {
    for (int r = top; r < bottom; ++r)
      for (int c = 1; c <= columns; ++c) at(r, c) = at(r + 1, c);
    for (int c = 1; c <= columns; ++c) at(bottom, c) = " ";
  }

  // A line feed keeps the column and the waiting wrap, as some terminals do.
  void lineFeed() {
    if (row == bottom) {
      scrollUp();
    } else if (row < rows) {
      ++row;
    }
  }

  void print(const std::string& glyph) {
    if (pendingWrap) {
      pendingWrap = false;
      column = 1;
      lineFeed();
    }
    at(row, column) = glyph;
    if (column == columns) {
      pendingWrap = true;
    } else {
      ++column;
    }
  }

  void control(uint8_t b) {
    switch (b) {
      case '\r':
        column = 1;
        pendingWrap = false;
        break;
      case '\n': lineFeed(); break;
      case '\b':
        if (pendingWrap) error("BS while the cursor waits to wrap");
        column = std::max(column - 1, 1);
        break;
      case '\a': ++bells; break;
      default: error("control byte " + std::to_string(b));
    }
  }

  // Parses ESC [ [?] params [SP] final from i; returns the index after it.
  std::size_t escape(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      error("ESC not followed by [");
      return i + 1;
    }
    i += 2;
    bool privateMode = i < bytes.size() && bytes[i] == '?';
    if (privateMode) ++i;
    std::vector<int> params{0};
    bool given = false;
    while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
      if (bytes[i] == ';') {
        params.push_back(0);
      } else {
        params.back() = params.back() * 10 + (bytes[i] - '0');
        given = true;
      }
      ++i;
    }
    bool space = i < bytes.size() && bytes[i] == ' ';
    if (space) ++i;
    if (i >= bytes.size()) {
      error("unfinished escape sequence");
      return i;
    }
    const char final = bytes[i++];
    auto param = [&](std::size_t k, int fallback) { return k < params.size() && params[k] > 0 ? params[k] : fallback; };
    const int n = param(0, 1);
    if (privateMode) {
      if (params[0] == 25 && final == 'l') {
        visible = false;
      } else if (params[0] == 25 && final == 'h') {
        visible = true;
      } else {
        error("unknown private sequence");
      }
      return i;
    }
    if (space) {
      if (final == 'q') {
        shape = params[0];
      } else {
        error("unknown sequence with a blank");
      }
      return i;
    }
    switch (final) {
      case 'H':
        row = std::clamp(param(0, 1), 1, rows);
        column = std::clamp(param(1, 1), 1, columns);
        pendingWrap = false;
        break;
      case 'A': row = std::max(row - n, row >= top ? top : 1); break;
      case 'B': row = std::min(row + n, row <= bottom ? bottom : rows); break;
      case 'C':
        if (pendingWrap) error("a move right while the cursor waits to wrap");
        column = std::min(column + n, columns);
        break;
      case 'D':
        if (pendingWrap) error("a move left while the cursor waits to wrap");
        column = std::max(column - n, 1);
        break;
      case 'G':
        column = std::clamp(n, 1, columns);
        pendingWrap = false;
        break;
      case 'J':
        if (params[0] != 2) error("an erase other than the whole screen");
        std::fill(cells.begin(), cells.end(), " ");
        break;
      case '@':  // insert n blanks at the cursor; the cells after it move right, the last ones are lost
        if (pendingWrap) error("an insert while the cursor waits to wrap");
        if (2 * n > columns - column + 1) error("an insert of more cells than stay in the row (tmux differs)");
        for (int c = columns; c >= column; --c) at(row, c) = c - n >= column ? at(row, c - n) : " ";
        break;
      case 'P':  // delete n cells at the cursor; the cells after it move left, blanks come in at the end
        if (pendingWrap) error("a delete while the cursor waits to wrap");
        if (2 * n > columns - column + 1) error("a delete of more cells than stay in the row");
        for (int c = column; c <= columns; ++c) at(row, c) = c + n <= columns ? at(row, c + n) : " ";
        break;
      case 'K':
        if (params[0] != 2) error("an erase other than the whole row");
        for (int c = 1; c <= columns; ++c) at(row, c) = " ";
        break;
      case 'r': {
        int newTop = given ? param(0, 1) : 1;
        int newBottom = given ? param(1, rows) : rows;
        if (newTop < newBottom && newBottom <= rows) {
          top = newTop;
          bottom = newBottom;
        } else {
          error("a scroll region the terminal refuses");
        }
        row = 1;
        column = 1;
        pendingWrap = false;
        break;
      }
      default: error(std::string("unknown sequence ending in ") + final);
    }
    return i;
  }
};

}  // namespace platform::testing_terminal
