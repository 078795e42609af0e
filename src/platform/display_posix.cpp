// The terminal renderer sends only these sequences (xterm, tmux, screen and
// the Linux console all know them):
//   ESC [ ? 25 l       hide the cursor, around an update that jumps to several places
//   ESC [ ? 25 h       show the cursor
//   ESC [ row ; col H  move the cursor (CUP); ESC [ row H and ESC [ H for column 1
//   ESC [ n A, B, C, D the cursor up, down, right or left by n (no n for 1)
//   ESC [ col G        the cursor to a column of its row (CHA)
//   CR, LF, BS         to column 1, one row down, one column left
//   ESC [ 2 J          clear the whole screen, after ESC [ H when the cursor is not home
//   ESC [ 2 K          blank the bottom row, when a stop gives the terminal back
//   ESC [ 3 SP q       blinking underline cursor (overwrite mode)
//   ESC [ 1 SP q       blinking block cursor (insert mode)
//   ESC [ n @          insert n blanks at the cursor, the rest of the row moving right (ICH)
//   ESC [ n P          delete n characters at the cursor, the rest moving left (DCH)
//   LF                 at the bottom row of the scroll region: scroll the text window
//   BEL                the bell
//   ESC [ 1 ; bottom r the text window's scroll region, or ESC [ r for none on a
//                      terminal too short for it: named again in the first whole
//                      draw after a resize or a stop (the terminal session sets it
//                      first and resets it at the end)
// To move right over a few cells the terminal already shows, writing them
// again is often shorter than a motion. Every cell is written as ASCII or a
// UTF-8 glyph, never a control byte, so nothing typed or read can reach the
// terminal as a command.

#include "platform/display_posix.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHome = "\x1b[H";
constexpr std::string_view kClearScreen = "\x1b[2J";
constexpr std::string_view kUnderlineCursor = "\x1b[3 q";
constexpr std::string_view kBlockCursor = "\x1b[1 q";
// More bells than this in one present sound as one long noise anyway.
constexpr int kMaxBells = 4;

// ESC [ n final; the n is left out for 1, which every terminal takes as the default.
std::string csi(int n, char final) {
  std::string out = "\x1b[";
  if (n != 1) out += std::to_string(n);
  out += final;
  return out;
}

// The absolute move, in its shortest form.
std::string cup(int row, int column) {
  if (row == 1 && column == 1) return std::string(kHome);
  std::string out = "\x1b[" + std::to_string(row);
  if (column != 1) out += ';' + std::to_string(column);
  out += 'H';
  return out;
}

// A motion that is an escape sequence makes the cursor jump; CR, LF, BS and
// cells written again step it along.
bool isJump(std::string_view motion) { return motion.find('\x1b') != std::string_view::npos; }

// The shorter of two motions; of two as short, the one that does not jump.
const std::string& shorter(const std::string& a, const std::string& b) {
  if (b.size() != a.size()) return b.size() < a.size() ? b : a;
  return isJump(a) && !isJump(b) ? b : a;
}

// 0 and 32 both show a blank: the front buffer holds what is seen.
uint8_t seen(uint8_t code) { return code == 0 ? ' ' : code; }

// The most cells a row's text is moved by in one insert or delete.
constexpr int kMaxShift = 32;
// What a motion to the next changed run of cells costs, about.
constexpr int kMotionBytes = 4;

}  // namespace

bool terminalTypeInsertsCharacters(const char* type) {
  if (type == nullptr) return false;
  const std::string_view name = type;
  return name != "vt100" && !name.starts_with("vt100-");
}

std::string_view cellBytes(uint8_t code, bool utf8) {
  if (code >= 32 && code < 127) return cp437Glyph(code);
  if (code == 0) return " ";
  return utf8 ? cp437Glyph(code) : "?";
}

TtyRenderer::TtyRenderer(ByteSink& out, TtyOptions options)
    : out_(out), options_(options), regionBottom_(options.scrollRegionBottom) {}

// A row whose text moved right or left from its first changed cell (a
// character inserted into or deleted from the middle of a line): the terminal
// moves the cells itself, and the cells after the change need not be sent
// again. Taken only when it costs fewer bytes than writing the cells; the
// front buffer then holds what the terminal shows after the move.
void TtyRenderer::shiftRow(int terminalRow, const Display& display, int columns, std::string& out) {
  // A row wider on the terminal than on the display would push text into cells the display does not own.
  if (!options_.insertDelete || !frontKnown_ || display.columns < options_.terminalColumns) return;
  int first = 1;
  while (first <= columns && seen(display.at(terminalRow + rowOffset_, first)) == frontCell(terminalRow, first)) ++first;
  if (first > columns) return;
  std::vector<uint8_t> want(static_cast<std::size_t>(columns) + 1);
  std::vector<uint8_t> shown(static_cast<std::size_t>(columns) + 1);
  for (int column = 1; column <= columns; ++column) {
    want[static_cast<std::size_t>(column)] = seen(display.at(terminalRow + rowOffset_, column));
    shown[static_cast<std::size_t>(column)] = frontCell(terminalRow, column);
  }
  int last = columns;
  while (want[static_cast<std::size_t>(last)] == shown[static_cast<std::size_t>(last)]) --last;
  // The bytes that bring a row to what is wanted: the changed cells, and a motion per run of them.
  auto cost = [&](const std::vector<uint8_t>& row) {
    int bytes = 0;
    bool inRun = false;
    for (int column = first; column <= columns; ++column) {
      const bool changed = row[static_cast<std::size_t>(column)] != want[static_cast<std::size_t>(column)];
      if (changed) bytes += static_cast<int>(cellBytes(want[static_cast<std::size_t>(column)], options_.utf8).size());
      if (changed && !inRun) bytes += kMotionBytes;
      inRun = changed;
    }
    return bytes;
  };
  int best = cost(shown);
  std::string bestSequence;
  std::vector<uint8_t> bestRow;
  std::vector<uint8_t> moved(shown.size());
  // At most half the cells from first to the row's end: tmux (3.3) moves the wrong cells for a
  // longer insert, and moving more than half a row of text saves little anyway.
  const int longest = std::min({kMaxShift, last - first, (columns - first + 1) / 2});
  for (int k = 1; k <= longest; ++k) {
    for (const char final : {'@', 'P'}) {
      // The row as the terminal shows it after inserting (@) or deleting (P) k cells at first.
      std::copy(shown.begin(), shown.end(), moved.begin());
      for (int column = first; column <= columns; ++column) {
        const int from = final == '@' ? column - k : column + k;
        const bool inside = final == '@' ? from >= first : from <= columns;
        moved[static_cast<std::size_t>(column)] = inside ? shown[static_cast<std::size_t>(from)] : ' ';
      }
      const std::string sequence = csi(k, final);
      const int bytes = static_cast<int>(sequence.size()) + kMotionBytes + cost(moved);
      if (bytes < best) {
        best = bytes;
        bestSequence = sequence;
        bestRow = moved;
      }
    }
  }
  if (bestSequence.empty()) return;
  moveCursor(terminalRow, first, out);
  out += bestSequence;
  for (int column = first; column <= columns; ++column) frontCell(terminalRow, column) = bestRow[static_cast<std::size_t>(column)];
}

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
  redrawWhole();
}

void TtyRenderer::redrawWhole() {
  frontKnown_ = false;
  cursorRow_ = 0;
  cursorColumn_ = 0;
  regionBottom_ = -1;
  shownVisible_.reset();
  shownShape_.reset();
  if (lastPresented_ != nullptr) present(*lastPresented_);
}

// The row where a line feed scrolls instead of moving down; -1 when unknown.
int TtyRenderer::scrollBottom() const {
  if (regionBottom_ < 0) return -1;
  return regionBottom_ > 0 ? regionBottom_ : options_.terminalRows;
}

uint8_t& TtyRenderer::frontCell(int terminalRow, int column) {
  return front_[static_cast<std::size_t>((terminalRow + rowOffset_ - 1) * frontColumns_ + (column - 1))];
}

// The bytes of the shown cells from one column up to another, written again.
int TtyRenderer::cellCost(int terminalRow, int from, int to) {
  int bytes = 0;
  for (int column = from; column < to; ++column)
    bytes += static_cast<int>(cellBytes(frontCell(terminalRow, column), options_.utf8).size());
  return bytes;
}

// From one column right to another on a row: a cursor move, or the cells
// between written again when that is shorter.
std::string TtyRenderer::forward(int terminalRow, int from, int to) {
  if (to == from) return {};
  std::string move = csi(to - from, 'C');
  if (!frontKnown_ || to - 1 > frontColumns_ || cellCost(terminalRow, from, to) > static_cast<int>(move.size()))
    return move;
  std::string cells;
  for (int column = from; column < to; ++column) cells += cellBytes(frontCell(terminalRow, column), options_.utf8);
  return cells;
}

// From the cursor's row to another, the column kept; empty optional when only
// an absolute move gets there. A line feed or a move down stops at, or
// scrolls from, the bottom of the scroll region: neither may cross it.
std::optional<std::string> TtyRenderer::vertical(int to) const {
  const int from = cursorRow_;
  if (to == from) return std::string();
  if (to < from) return csi(from - to, 'A');  // the scroll region always starts at row 1
  const int bottom = scrollBottom();
  if (bottom < 0 || (from <= bottom && to > bottom)) return std::nullopt;
  std::string feeds(static_cast<std::size_t>(to - from), '\n');
  std::string down = csi(to - from, 'B');
  return feeds.size() <= down.size() ? feeds : down;
}

void TtyRenderer::moveCursor(int row, int column, std::string& out) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  std::string best = cup(row, column);
  if (cursorRow_ > 0) {
    if (std::optional<std::string> down = vertical(row)) {
      // Then along the target row, from the column kept (if known) or from column 1.
      std::string along = "\r" + forward(row, 1, column);
      along = shorter(along, csi(column, 'G'));
      if (cursorColumn_ > 0 && column > cursorColumn_) {
        along = shorter(along, forward(row, cursorColumn_, column));
      } else if (cursorColumn_ > 0 && column < cursorColumn_) {
        const int back = cursorColumn_ - column;
        along = shorter(along, csi(back, 'D'));
        if (back <= 4) along = shorter(along, std::string(static_cast<std::size_t>(back), '\b'));
      } else if (cursorColumn_ == column) {
        along.clear();
      }
      best = shorter(best, *down + along);
    }
  }
  if (isJump(best)) ++jumps_;
  out += best;
  cursorRow_ = row;
  cursorColumn_ = column;
}

// To a row, whatever the column: the column stays as it was (or unknown).
void TtyRenderer::moveToRow(int row, std::string& out) {
  if (row == cursorRow_) return;
  std::optional<std::string> down = cursorRow_ > 0 ? vertical(row) : std::nullopt;
  if (!down) {
    moveCursor(row, 1, out);
    return;
  }
  if (isJump(*down)) ++jumps_;
  out += *down;
  cursorRow_ = row;
}

void TtyRenderer::writeCell(int terminalRow, int column, uint8_t code, std::string& out) {
  moveCursor(terminalRow, column, out);
  out += cellBytes(code, options_.utf8);
  frontCell(terminalRow, column) = code;
  // In the last column the terminal holds the cursor until the next character wraps it.
  cursorColumn_ = column == options_.terminalColumns ? 0 : column + 1;
}

void TtyRenderer::present(const Display& display, std::string_view) {
  lastPresented_ = &display;
  jumps_ = 0;
  std::string body;
  const std::size_t cellCount = static_cast<std::size_t>(display.rows * display.columns);
  const int visibleRows = std::min(options_.terminalRows, display.rows);
  const int columns = std::min(display.columns, options_.terminalColumns);
  const uint64_t newBells = display.bells - shownBells_;
  const std::string bells(static_cast<std::size_t>(std::min<uint64_t>(newBells, kMaxBells)), '\a');
  const uint64_t newScrolls = display.scrolls - shownScrolls_;
  followCursor(display);

  const bool whole = display.clears != shownClears_ || !frontKnown_ || front_.size() != cellCount;
  if (whole) {
    if (regionBottom_ < 0) {
      // A resized terminal may have reset the scroll region; naming it homes the cursor.
      const int bottom = options_.scrollRegionBottom;
      regionBottom_ = bottom > 0 && bottom <= options_.terminalRows ? bottom : 0;
      if (regionBottom_ > 0) body += "\x1b[1;" + std::to_string(bottom) + "r";
      if (regionBottom_ == 0 && bottom > 0) body += "\x1b[r";
      if (bottom > 0) cursorRow_ = cursorColumn_ = 1;
    }
    if (cursorRow_ != 1 || cursorColumn_ != 1) body += kHome;
    body += kClearScreen;
    cursorRow_ = cursorColumn_ = 1;
    front_.assign(cellCount, ' ');
    frontColumns_ = display.columns;
    frontKnown_ = true;
  } else if (newScrolls > 0 && rowOffset_ == 0 && options_.scrollRegionBottom == display.rows - 1 &&
             options_.scrollRegionBottom <= visibleRows && regionBottom_ == options_.scrollRegionBottom) {
    // The terminal scrolls the text window itself: a line feed on its bottom
    // row per scroll, and the front buffer moves with it.
    const int window = options_.scrollRegionBottom;
    const int scrolls = static_cast<int>(std::min<uint64_t>(newScrolls, static_cast<uint64_t>(window)));
    // Rows that stay in the window are brought up to date before they move
    // up, where the cursor usually is: a character typed in the last column
    // of the bottom row goes out before the scroll that follows it.
    for (int row = 1; row <= window - scrolls; ++row) {
      for (int column = 1; column <= columns; ++column) {
        const uint8_t code = seen(display.at(row, column));
        if (code != frontCell(row + scrolls, column)) writeCell(row + scrolls, column, code, body);
      }
    }
    moveToRow(window, body);
    body.append(static_cast<std::size_t>(scrolls), '\n');
    auto first = front_.begin();
    auto last = front_.begin() + window * display.columns;
    std::move(first + scrolls * display.columns, last, first);
    std::fill(last - scrolls * display.columns, last, ' ');
  }

  for (int row = 1; row <= visibleRows; ++row) {
    shiftRow(row, display, columns, body);
    for (int column = 1; column <= columns; ++column) {
      const uint8_t code = seen(display.at(row + rowOffset_, column));
      if (code != frontCell(row, column)) writeCell(row, column, code, body);
    }
  }

  const int cursorRow = display.cursorRow - rowOffset_;
  const int cursorColumn = std::clamp(display.cursorColumn, 1, options_.terminalColumns);
  const bool visible = display.cursorVisible && cursorRow >= 1 && cursorRow <= visibleRows;
  // A hidden cursor may stay where the drawing left it.
  if (visible) moveCursor(cursorRow, cursorColumn, body);

  std::string out = bells;
  // The cursor is hidden only while it jumps about; typing and writing along
  // a line move it as a terminal always does.
  if (shownVisible_ != false && (whole || jumps_ >= 2)) {
    out += kHideCursor;
    shownVisible_ = false;
  }
  out += body;
  // A hidden cursor has no shape to show: it gets its shape when it is shown.
  if (visible && shownShape_ != display.cursorShape) {
    out += display.cursorShape == CursorShape::Block ? kBlockCursor : kUnderlineCursor;
    shownShape_ = display.cursorShape;
  }
  if (shownVisible_ != visible) {
    out += visible ? kShowCursor : kHideCursor;
    shownVisible_ = visible;
  }

  shownCursorRow_ = display.cursorRow;
  shownBells_ = display.bells;
  shownClears_ = display.clears;
  shownScrolls_ = display.scrolls;
  if (!out.empty()) out_.write(out);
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

std::string TtyRenderer::leaveForStop() {
  std::string out;
  const int bottomRow = frontColumns_ > 0 ? static_cast<int>(front_.size()) / frontColumns_ - rowOffset_ : 0;
  if (bottomRow >= 1 && bottomRow <= options_.terminalRows) {
    bool shown = false;
    for (int column = 1; column <= frontColumns_; ++column) {
      shown = shown || frontCell(bottomRow, column) != ' ';
      frontCell(bottomRow, column) = ' ';
    }
    if (shown) {
      out += "\x1b[" + std::to_string(bottomRow) + "H\x1b[2K";
      cursorRow_ = bottomRow;
    }
  }
  return out + leaveBelowShownOutput();
}

// Below the last row with text, or on the cursor's row when the cursor
// already stands below it (after a line end).
std::string TtyRenderer::leaveBelow(int lastOutputRow, int cursorRow) const {
  if (front_.empty()) return {};  // nothing shown yet: the terminal's own text is still there
  int target = std::max(lastOutputRow + 1, cursorRow) - rowOffset_;
  std::string out;
  if (target <= options_.terminalRows) {
    out += "\x1b[" + std::to_string(std::max(target, 1)) + ";1H";
  } else {
    out += "\x1b[" + std::to_string(options_.terminalRows) + ";1H";
    for (int extra = options_.terminalRows; extra < target; ++extra) out += "\r\n";
  }
  return out;
}

namespace {

bool isPlainByte(unsigned char code) { return code == '\n' || code == '\f' || (code >= 32 && code < 127); }

// The high bit of every byte of a word that is zero, and of no other.
constexpr uint64_t kHigh = 0x8080808080808080ull;
constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
uint64_t zeroBytes(uint64_t word) { return ~(((word & kLow7) + kLow7) | word) & kHigh; }

// Whether every byte is ASCII text, a row move or a clear: no byte becomes a glyph.
// Eight bytes at a time, each byte tested exactly in its own lane.
bool isPlainTranscript(std::string_view transcript) {
  constexpr uint64_t kEach = 0x0101010101010101ull;
  const char* at = transcript.data();
  std::size_t left = transcript.size();
  uint64_t odd = 0;
  for (; left >= 8; at += 8, left -= 8) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    const uint64_t low = word & kLow7;  // below 0x80: the sums below carry into no other byte
    const uint64_t control = ~(low + 0x60 * kEach) & kHigh;  // below 32
    const uint64_t rowMove = zeroBytes(word ^ ('\n' * kEach)) | zeroBytes(word ^ ('\f' * kEach));
    odd |= (word & kHigh) | (control & ~rowMove) | ((low + kEach) & kHigh);  // 128 up, controls, 127
  }
  for (; left > 0; ++at, --left)
    if (!isPlainByte(static_cast<unsigned char>(*at))) return false;
  return odd == 0;
}

}  // namespace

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

void TranscriptSink::present(const Display&, std::string_view transcript) {
  if (transcript.empty()) return;
  // Plain text, the usual case, goes out as it is, without a copy made first.
  if (isPlainTranscript(transcript))
    out_.write(transcript);
  else
    out_.write(transcriptBytes(transcript));
}

}  // namespace platform
