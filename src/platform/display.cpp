#include "platform/display.h"

#include <algorithm>

namespace platform {

Display::Display(int rowCount, int columnCount)
    : rows(rowCount), columns(columnCount), cells(static_cast<size_t>(rowCount * columnCount), ' ') {}

std::string Display::rowText(int row) const {
  auto begin = cells.begin() + (row - 1) * columns;
  return std::string(begin, begin + columns);
}

void Display::scrollUp(int lastRow) {
  auto first = cells.begin();
  auto last = cells.begin() + lastRow * columns;
  std::move(first + columns, last, first);
  std::fill(last - columns, last, ' ');
}

void Display::blank() { std::fill(cells.begin(), cells.end(), ' '); }

}  // namespace platform
