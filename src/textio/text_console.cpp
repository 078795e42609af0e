/*
 * Keeps a grid of character cells and a cursor in step with what is written, and mirrors the same
 * output into a plain transcript. Text goes into the display's cells row by row, and the sink
 * learns of it when present() hands over the display and the transcript. row_ and column_ are the
 * true writing position; the methods that move them end in syncCursor(), which copies the position
 * to the display.
 */
#include "textio/text_console.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace textio {

TextConsole::TextConsole(platform::Display& display, platform::DisplaySink& sink)
    : display_(display), sink_(sink) {
  syncCursor();
}

void TextConsole::writeText(std::string_view text) {
  // Row by row: the part that fits goes in at once; the rest wraps.
  while (!text.empty()) {
    // The wrap waits for the next character: on 80 columns a full row leaves column_ at 81, so a
    // line end after it moves down one row, not two.
    if (column_ > lineWidth()) nextRow();
    const std::string_view part = text.substr(0, static_cast<std::size_t>(lineWidth() - column_ + 1));
    std::memcpy(&display_.at(row_, column_), part.data(), part.size());
    if (transcribing_) transcript_.append(part);
    column_ += static_cast<int>(part.size());
    text.remove_prefix(part.size());
  }
  syncCursor();
}

void TextConsole::writeLineEnd() { nextRow(); }

void TextConsole::nextRow() {
  if (transcribing_) transcript_.push_back('\n');
  if (row_ < textWindowRows()) {
    ++row_;
  } else {
    display_.scrollUp(textWindowRows());
    ++display_.scrolls;
  }
  column_ = 1;
  syncCursor();
}

void TextConsole::clearScreen() {
  display_.blank();
  ++display_.clears;
  if (transcribing_) {
    // A row left unfinished gets its line end before the clear mark; one already ended gets no
    // second.
    if (!transcript_.empty() && transcript_.back() != '\n') transcript_.push_back('\n');
    transcript_.push_back('\f');
  }
  row_ = 1;
  column_ = 1;
  // The blanking took the legend in the bottom row as well.
  if (functionKeyLine_) drawFunctionKeyLine();
  syncCursor();
}

void TextConsole::setFunctionKeyLine(bool on) {
  functionKeyLine_ = on;
  if (on) {
    drawFunctionKeyLine();
  } else {
    for (int c = 1; c <= display_.columns; ++c) display_.at(display_.rows, c) = ' ';
  }
}

// The function keys carry no texts: the line shows only their numbers, one
// every eight columns.
void TextConsole::drawFunctionKeyLine() {
  for (int c = 1; c <= display_.columns; ++c) display_.at(display_.rows, c) = ' ';
  for (int key = 1; key <= 10; ++key) {
    std::string label = std::to_string(key);
    int start = (key - 1) * 8 + 1;
    for (std::size_t i = 0; i < label.size() && start + static_cast<int>(i) <= display_.columns; ++i)
      display_.at(display_.rows, start + static_cast<int>(i)) = static_cast<uint8_t>(label[i]);
  }
}

void TextConsole::moveCursor(int row, int column) {
  row_ = row;
  column_ = column;
  syncCursor();
}

void TextConsole::putCell(int row, int column, uint8_t code) { display_.at(row, column) = code; }

void TextConsole::setCursor(bool visible, platform::CursorShape shape) {
  display_.cursorVisible = visible;
  display_.cursorShape = shape;
}

void TextConsole::bell() { ++display_.bells; }

void TextConsole::present() {
  sink_.present(display_, transcript_);
  // Emptied once handed over, so no text goes out twice.
  transcript_.clear();
}

void TextConsole::flush() {
  present();
  sink_.flush();
}

// One past the edge the visible cursor stays on the last column.
void TextConsole::syncCursor() {
  display_.cursorRow = row_;
  display_.cursorColumn = column_ > lineWidth() ? lineWidth() : column_;
}

}  // namespace textio
