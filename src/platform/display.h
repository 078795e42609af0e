#pragma once
// The character cells of the text screen as the terminal shows them, and the
// sink that shows them. The rules of writing (wrapping, scrolling, the text
// window) are the text console's; this is only what is on the glass.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The shape of the visible cursor.
enum class CursorShape { Underline, Block };

/// What the screen shows: a grid of character codes and a cursor.
struct Display {
  Display(int rowCount, int columnCount);

  int rows;                    ///< whole screen, bottom row included
  int columns;                 ///< width of every row

  int cursorRow = 1;           ///< row of the visible cursor, 1-based
  int cursorColumn = 1;        ///< column of the visible cursor, 1 to columns
  bool cursorVisible = false;  ///< whether the cursor is shown
  CursorShape cursorShape = CursorShape::Underline;

  /// What the screen has done since it was made, counted; a sink compares
  /// them with the counts it last presented. Only the screen's owner adds to them.
  uint64_t scrolls = 0;        ///< scrolls of the text window by one row
  uint64_t clears = 0;         ///< blankings of the whole screen
  uint64_t bells = 0;          ///< bells sounded

  /// The code at a cell; rows and columns are 1-based.
  uint8_t& at(int row, int column) { return cells_[index(row, column)]; }
  uint8_t at(int row, int column) const { return cells_[index(row, column)]; }
  /// The text of one row, trailing blanks included.
  std::string rowText(int row) const;
  /// Every cell, row after row from the top: rows * columns codes.
  std::vector<uint8_t> cellsInOrder() const;
  /// Rows 1 to lastRow move up by one; lastRow becomes blank.
  void scrollUp(int lastRow);
  /// Every cell becomes a blank.
  void blank();

 private:
  // A cell outside the grid would land silently on another row: the fuzz
  // build (SCL90_CHECK_CELLS) stops there instead.
  std::size_t index(int row, int column) const {
#ifdef SCL90_CHECK_CELLS
    if (row < 1 || row > rows || column < 1 || column > columns) std::abort();
#endif
    return rowStart_[static_cast<std::size_t>(row - 1)] + static_cast<std::size_t>(column - 1);
  }

  /// rows * columns character codes; 32 is a blank. The rows stand in it in any order:
  /// a scroll moves only the starts of the rows, not their cells.
  std::vector<uint8_t> cells_;
  /// Where each row, from the top, starts in cells_.
  std::vector<std::size_t> rowStart_;
};

/// Shows a Display on a real output. One present is one write. A sink never
/// changes the display: it keeps what it showed last and sends the difference.
class DisplaySink {
 public:
  virtual ~DisplaySink() = default;
  /// Brings the output up to date with the display. transcript is the text
  /// written since the last present, as a plain transcript: characters as
  /// written, '\n' for a move to the next row, '\f' for a clear.
  virtual void present(const Display& display, std::string_view transcript) = 0;
  /// A present with no new transcript.
  void present(const Display& display) { present(display, {}); }
  /// Sends what the output still holds of earlier presents (a transcript is
  /// written in large blocks).
  virtual void flush() {}
};

}  // namespace platform
