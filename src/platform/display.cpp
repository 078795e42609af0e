#include "platform/display.h"

#include <algorithm>
#include <cstring>

namespace platform {

Display::Display(int rowCount, int columnCount)
    : rows(rowCount), columns(columnCount), cells(static_cast<size_t>(rowCount * columnCount), ' ') {}

std::string Display::rowText(int row) const {
  auto begin = cells.begin() + (row - 1) * columns;
  return std::string(begin, begin + columns);
}

void Display::scrollUp(int lastRow) {
  if (lastRow <= 0) return;
  uint8_t* first = cells.data();
  const std::size_t width = static_cast<std::size_t>(columns);
  const std::size_t moved = static_cast<std::size_t>(lastRow - 1) * width;
  std::memmove(first, first + width, moved);
  std::memset(first + moved, ' ', width);
}

void Display::blank() { std::fill(cells.begin(), cells.end(), ' '); }

}  // namespace platform
