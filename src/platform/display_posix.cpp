// The terminal renderer sends only these sequences (xterm, tmux, screen and
// the Linux console all know them):
//   ESC [ ? 25 l      hide the cursor while drawing
//   ESC [ ? 25 h      show the cursor
//   ESC [ row ; col H move the cursor (CUP)
//   ESC [ H ESC [ 2 J home and clear the whole screen
//   ESC [ 3 SP q      blinking underline cursor (overwrite mode)
//   ESC [ 1 SP q      blinking block cursor (insert mode)
//   LF                at the bottom row of the scroll region: scroll the text window
//   BEL               the bell
//   ESC [ 1 ; bottom r the text window's scroll region, named again before
//                     each scroll (the terminal session sets it first and
//                     resets it at the end)
// Every cell is written as ASCII or a UTF-8 glyph, never a control byte, so
// nothing typed or read can reach the terminal as a command.

#include "platform/display_posix.h"

#include <algorithm>

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kClear = "\x1b[H\x1b[2J";
constexpr std::string_view kUnderlineCursor = "\x1b[3 q";
constexpr std::string_view kBlockCursor = "\x1b[1 q";
// More bells than this in one present sound as one long noise anyway.
constexpr int kMaxBells = 4;
// Unchanged cells shorter than a cursor move are rewritten, not skipped.
constexpr int kSkipGap = 4;

void moveTo(int row, int column, std::string& out) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

// 0 and 32 both show a blank: the front buffer holds what is seen.
uint8_t seen(uint8_t code) { return code == 0 ? ' ' : code; }

}  // namespace

std::string_view cellBytes(uint8_t code, bool utf8) {
  if (code >= 32 && code < 127) return cp437Glyph(code);
  if (code == 0) return " ";
  return utf8 ? cp437Glyph(code) : "?";
}

TtyRenderer::TtyRenderer(ByteSink& out, TtyOptions options) : out_(out), options_(options) {}

void TtyRenderer::followCursor(const Display& display) {
  int visibleRows = std::min(options_.terminalRows, display.rows);
  int offset = rowOffset_;
  if (display.cursorRow > offset + visibleRows) offset = display.cursorRow - visibleRows;
  if (display.cursorRow <= offset) offset = display.cursorRow - 1;
  offset = std::clamp(offset, 0, display.rows - visibleRows);
  if (offset != rowOffset_) {
    rowOffset_ = offset;
    frontKnown_ = false;  // the whole view moves: draw it again
  }
}

void TtyRenderer::resize(int rows, int columns) {
  options_.terminalRows = std::max(rows, 1);
  options_.terminalColumns = std::max(columns, 1);
  frontKnown_ = false;
  shownRow_ = 0;
  if (lastPresented_ != nullptr) present(*lastPresented_);
}

void TtyRenderer::redrawWhole() {
  shownVisible_.reset();
  shownShape_.reset();
  resize(options_.terminalRows, options_.terminalColumns);
}

void TtyRenderer::present(Display& display) {
  lastPresented_ = &display;
  std::string body;
  std::size_t cellCount = static_cast<std::size_t>(display.rows * display.columns);
  int visibleRows = std::min(options_.terminalRows, display.rows);

  for (int i = 0; i < std::min(display.pendingBells, kMaxBells); ++i) body += '\a';
  followCursor(display);

  if (display.pendingClear || !frontKnown_ || front_.size() != cellCount) {
    body += kClear;
    front_.assign(cellCount, ' ');
    frontColumns_ = display.columns;
    frontKnown_ = true;
  } else if (display.pendingScrolls > 0 && rowOffset_ == 0 &&
             options_.scrollRegionBottom == display.rows - 1 && options_.scrollRegionBottom <= visibleRows) {
    // The terminal scrolls the text window itself: a line feed on its bottom
    // row per scroll, and the front buffer moves with it.
    // The region is named again first: a terminal resets it when resized.
    int window = options_.scrollRegionBottom;
    int scrolls = std::min(display.pendingScrolls, window);
    body += "\x1b[1;" + std::to_string(window) + "r";
    moveTo(window, 1, body);
    body.append(static_cast<std::size_t>(scrolls), '\n');
    auto first = front_.begin();
    auto last = front_.begin() + window * display.columns;
    std::move(first + scrolls * display.columns, last, first);
    std::fill(last - scrolls * display.columns, last, ' ');
  }

  for (int row = 1; row <= visibleRows; ++row) drawRow(display, row, body);

  std::string out;
  bool drew = !body.empty();
  int cursorRow = display.cursorRow - rowOffset_;
  int cursorColumn = std::min(display.cursorColumn, options_.terminalColumns);
  bool visible = display.cursorVisible && cursorRow >= 1 && cursorRow <= visibleRows;
  if (drew) {
    // Drawing moves the terminal's cursor: hide it first, place it after.
    out += kHideCursor;
    out += body;
    shownVisible_ = false;
    shownRow_ = 0;
  }
  if (cursorRow != shownRow_ || cursorColumn != shownColumn_) {
    moveTo(std::max(cursorRow, 1), std::max(cursorColumn, 1), out);
    shownRow_ = cursorRow;
    shownColumn_ = cursorColumn;
  }
  if (shownShape_ != display.cursorShape) {
    out += display.cursorShape == CursorShape::Block ? kBlockCursor : kUnderlineCursor;
    shownShape_ = display.cursorShape;
  }
  if (shownVisible_ != visible) {
    out += visible ? kShowCursor : kHideCursor;
    shownVisible_ = visible;
  }

  shownCursorRow_ = display.cursorRow;
  display.pendingBells = 0;
  display.pendingClear = false;
  display.pendingScrolls = 0;
  display.transcript.clear();
  if (!out.empty()) out_.write(out);
}

void TtyRenderer::drawRow(const Display& display, int terminalRow, std::string& out) {
  int row = terminalRow + rowOffset_;
  int columns = std::min(display.columns, options_.terminalColumns);
  auto frontCell = [&](int column) -> uint8_t& {
    return front_[static_cast<std::size_t>((row - 1) * display.columns + (column - 1))];
  };
  int column = 1;
  while (column <= columns) {
    if (seen(display.at(row, column)) == frontCell(column)) {
      ++column;
      continue;
    }
    // A run of changed cells, taking in short stretches of unchanged ones.
    int end = column;
    for (int next = column + 1; next <= columns && next - end <= kSkipGap; ++next)
      if (seen(display.at(row, next)) != frontCell(next)) end = next;
    moveTo(terminalRow, column, out);
    for (int c = column; c <= end; ++c) {
      uint8_t code = seen(display.at(row, c));
      out += cellBytes(code, options_.utf8);
      frontCell(c) = code;
    }
    column = end + 1;
  }
}

std::string TtyRenderer::leaveBelowLastOutput(const Display& display) const {
  int lastOutputRow = 0;
  for (int row = 1; row <= display.rows; ++row)
    for (int column = 1; column <= display.columns; ++column)
      if (seen(display.at(row, column)) != ' ') lastOutputRow = row;
  return leaveBelow(lastOutputRow, display.cursorRow);
}

std::string TtyRenderer::leaveBelowShownOutput() const {
  int lastOutputRow = 0;
  for (std::size_t i = 0; i < front_.size(); ++i)
    if (front_[i] != ' ') lastOutputRow = static_cast<int>(i) / frontColumns_ + 1;
  return leaveBelow(lastOutputRow, shownCursorRow_);
}

// Below the last row with text, or on the cursor's row when the cursor
// already stands below it (after a line end).
std::string TtyRenderer::leaveBelow(int lastOutputRow, int cursorRow) const {
  if (front_.empty()) return {};  // nothing shown yet: the terminal's own text is still there
  int target = std::max(lastOutputRow + 1, cursorRow) - rowOffset_;
  std::string out;
  if (target <= options_.terminalRows) {
    moveTo(std::max(target, 1), 1, out);
  } else {
    moveTo(options_.terminalRows, 1, out);
    for (int extra = options_.terminalRows; extra < target; ++extra) out += "\r\n";
  }
  return out;
}

std::string transcriptBytes(std::string_view transcript) {
  std::string out;
  out.reserve(transcript.size());
  // Plain text, row moves and clears pass as they are; the rest become glyphs.
  std::size_t plainFrom = 0;
  for (std::size_t i = 0; i < transcript.size(); ++i) {
    const auto code = static_cast<uint8_t>(transcript[i]);
    if (code == '\n' || code == '\f' || (code >= 32 && code < 127)) continue;
    out.append(transcript.substr(plainFrom, i - plainFrom));
    out += cellBytes(code, true);
    plainFrom = i + 1;
  }
  out.append(transcript.substr(plainFrom));
  return out;
}

void TranscriptSink::present(Display& display) {
  std::string out = transcriptBytes(display.transcript);
  display.transcript.clear();
  display.pendingBells = 0;
  display.pendingClear = false;
  display.pendingScrolls = 0;
  if (!out.empty()) out_.write(out);
}

}  // namespace platform
