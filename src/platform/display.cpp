/*
 * Keeps the screen's cells in one block and finds each row through rowStart_, so a scroll reorders
 * row starts and blanks one row instead of copying the grid.
 */
#include "platform/display.h"

#include <algorithm>
#include <cstring>

namespace platform {

Display::Display(int rowCount, int columnCount)
    : rows(rowCount), columns(columnCount), cells_(static_cast<size_t>(rowCount * columnCount), ' ') {
  rowStart_.reserve(static_cast<std::size_t>(std::max(rowCount, 0)));
  for (int row = 0; row < rowCount; ++row) rowStart_.push_back(static_cast<std::size_t>(row * columnCount));
}

std::string Display::rowText(int row) const {
  const uint8_t* begin = cells_.data() + index(row, 1);
  return std::string(begin, begin + columns);
}

// Goes row by row because after a scroll the storage order is no longer the screen order.
std::vector<uint8_t> Display::cellsInOrder() const {
  std::vector<uint8_t> ordered;
  ordered.reserve(cells_.size());
  for (int row = 1; row <= rows; ++row) {
    const uint8_t* begin = cells_.data() + index(row, 1);
    ordered.insert(ordered.end(), begin, begin + columns);
  }
  return ordered;
}

void Display::scrollUp(int lastRow) {
  // With lastRow 0 the rotation's middle would lie past its end; lastRow must also not exceed
  // rows, which is not checked here.
  if (lastRow <= 0) return;
  // The top row's cells become the new blank row at lastRow; the rows between move up.
  std::rotate(rowStart_.begin(), rowStart_.begin() + 1, rowStart_.begin() + lastRow);
  // The rotation must come first: with 80 columns and lastRow 3, starts 0, 80, 160 become 80, 160,
  // 0, so cells 0 to 79, the old top row, are blanked.
  std::memset(cells_.data() + rowStart_[static_cast<std::size_t>(lastRow - 1)], ' ', static_cast<std::size_t>(columns));
}

// Row starts and the clears count stay as they are.
void Display::blank() { std::fill(cells_.begin(), cells_.end(), ' '); }

}  // namespace platform
