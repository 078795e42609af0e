// The line editor fed arbitrary key streams, one read after another as the
// prompts run it, on screens of every size. After every key: the cursor is
// inside the text window, the bottom row is blank (or the function-key line),
// the cursor is at most 255 places from the line's start, and no cell before
// the line's start or beyond its 255 places has changed. After Enter the
// screen shows the line that the read returns, and the read starts on the row
// after the last one.
//
// Input: two bytes for the screen's rows and columns, one for the prompt's
// length, then the keys: a byte is the character key of its code, except
// 0xFE (the next byte is a character key whatever it is) and 0xFF (the next
// byte chooses a named key, and a function key takes one more for its number
// and modifiers).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "textio/line_editor.h"
#include "textio/text_console.h"

using fuzzing::check;
using platform::Key;

namespace {

constexpr Key NAMED_KEYS[] = {
    Key::Backspace, Key::Delete,   Key::Insert,     Key::Left,         Key::Right,    Key::Up,
    Key::Down,      Key::Home,     Key::End,        Key::PageUp,       Key::PageDown, Key::CtrlLeft,
    Key::CtrlRight, Key::CtrlUp,   Key::CtrlDown,   Key::CtrlHome,     Key::CtrlEnd,  Key::CtrlPageUp,
    Key::CtrlPageDown, Key::ShiftTab, Key::Function, Key::AltCharacter, Key::Break, Key::Unmappable,
    Key::Unknown, Key::Glyph};

/// Shows nothing.
class NullSink : public platform::DisplaySink {
 public:
  using platform::DisplaySink::present;
  void present(const platform::Display&, std::string_view) override {}
};

/// The keys of the input; checks the screen each time the editor asks for one.
class FuzzedKeys : public platform::KeySource {
 public:
  FuzzedKeys(const uint8_t* data, std::size_t size, const textio::TextConsole& console)
      : data_(data), size_(size), console_(console) {}

  /// Called before each read: where the console's cursor stands.
  void startRead() {
    readStarted_ = false;
    rowBefore_ = console_.row();
    columnBefore_ = console_.column();
    scrollsBefore_ = scrolls();
  }

  bool keyWaiting() override { return at_ < size_ && data_[at_] % 3 != 0; }

  std::optional<platform::KeyEvent> nextKey() override {
    checkScreen();
    if (at_ >= size_) return std::nullopt;
    const uint8_t byte = data_[at_++];
    if (byte == 0xFE && at_ < size_) return platform::characterKey(data_[at_++]);
    if (byte != 0xFF || at_ >= size_) return platform::characterKey(byte);
    const uint8_t choice = data_[at_++];
    const Key key = NAMED_KEYS[choice % std::size(NAMED_KEYS)];
    if (key == Key::Function && at_ < size_) {
      const uint8_t detail = data_[at_++];
      return platform::namedKey(key, static_cast<uint8_t>(detail % 12 + 1), static_cast<uint8_t>(detail / 12 % 8));
    }
    if (key == Key::AltCharacter) return platform::namedKey(key, 'x');
    return platform::namedKey(key);
  }

  void discardTypedAhead() override { at_ = size_; }
  bool isTerminal() const override { return true; }

  /// After Enter: the screen shows the line, and nothing but blanks after it.
  void checkFinished(const std::string& line) {
    check(line.size() <= textio::LINE_LIMIT, "the line holds at most 255 characters");
    check(readStarted_ || line.empty(), "a line is typed only after a key");
    if (!readStarted_ || !roomy()) return;
    const platform::Display& display = console_.display();
    for (std::size_t p = 0; p < textio::LINE_LIMIT; ++p) {
      const std::optional<Cell> cell = cellOf(p);
      if (!cell) continue;
      const uint8_t expected = p < line.size() ? static_cast<uint8_t>(line[p]) : ' ';
      check(display.at(cell->row, cell->column) == expected, "the screen shows the line as read");
    }
    // The console's cursor stands right after the text (past the edge when it filled its row).
    const std::size_t offset = static_cast<std::size_t>(startColumn_ - 1) + line.size();
    const long width = display.columns;
    long row = startRow_ - scrolledSinceStart() + static_cast<long>(offset / width);
    long column = static_cast<long>(offset % width) + 1;
    if (!line.empty() && column == 1) {
      --row;
      column = width + 1;
    }
    check(console_.row() == row && console_.column() == column, "the cursor ends after the typed text");
  }

 private:
  struct Cell {
    int row;
    int column;
  };

  // Whether the text window holds a line of 255 characters from any start column.
  bool roomy() const {
    const int width = console_.display().columns;
    const int rowsNeeded = (width - 1 + static_cast<int>(textio::LINE_LIMIT)) / width + 1;
    return console_.textWindowRows() >= rowsNeeded;
  }

  // Every scroll so far, presented or not.
  long scrolls() const { return static_cast<long>(console_.display().scrolls); }
  long scrolledSinceStart() const { return scrolls() - scrollsAtStart_; }

  // The cell of a line position now, when it is still on the text window.
  std::optional<Cell> cellOf(std::size_t position) const {
    const long width = console_.display().columns;
    const long offset = startColumn_ - 1 + static_cast<long>(position);
    const long row = startRow_ - scrolledSinceStart() + offset / width;
    if (row < 1 || row > console_.textWindowRows()) return std::nullopt;
    return Cell{static_cast<int>(row), static_cast<int>(offset % width) + 1};
  }

  void checkScreen() {
    const platform::Display& display = console_.display();
    const int window = console_.textWindowRows();
    check(display.cursorRow >= 1 && display.cursorRow <= window, "the cursor is on the text window");
    check(display.cursorColumn >= 1 && display.cursorColumn <= display.columns, "the cursor is on its row");
    check(console_.row() >= 1 && console_.row() <= window, "the console's row is on the text window");
    check(console_.column() >= 1 && console_.column() <= display.columns + 1, "the console's column is on its row");

    std::string bottom(static_cast<std::size_t>(display.columns), ' ');
    if (console_.functionKeyLine()) {
      for (int key = 1; key <= 10; ++key) {
        const std::string label = std::to_string(key);
        for (std::size_t i = 0; i < label.size(); ++i) {
          const std::size_t at = static_cast<std::size_t>((key - 1) * 8) + i;
          if (at < bottom.size()) bottom[at] = label[i];
        }
      }
    }
    check(display.rowText(display.rows) == bottom, "the bottom row is blank or the function-key line");

    if (!readStarted_) startLine();
    // A window shorter than the longest line draws the line again when the
    // cursor goes back up: where each position stands is the editor's own.
    if (!roomy()) return;

    // The cursor stands on a position of the line, 0 to 255.
    const long width = display.columns;
    const long distance =
        (display.cursorRow + scrolledSinceStart() - startRow_) * width + (display.cursorColumn - startColumn_);
    check(distance >= 0 && distance <= static_cast<long>(textio::LINE_LIMIT), "the cursor is within the line");

    // No cell outside the line's 255 places has changed.
    for (int r = 1; r <= window; ++r) {
      const long original = r + scrolledSinceStart();  // the row it was at the start of the read
      for (int c = 1; c <= display.columns; ++c) {
        const long p = (original - startRow_) * width + (c - startColumn_);
        if (p >= 0 && p < static_cast<long>(textio::LINE_LIMIT)) continue;
        const uint8_t was =
            original <= window ? snapshot_[static_cast<std::size_t>((original - 1) * width + (c - 1))] : ' ';
        check(display.at(r, c) == was, "no cell outside the line changes");
      }
    }
  }

  // The first key of a read: the line starts where the prompt left the
  // cursor, or on the next row when the prompt filled its row; the cells
  // from there on are blank.
  void startLine() {
    const platform::Display& display = console_.display();
    readStarted_ = true;
    scrollsAtStart_ = scrolls();
    startRow_ = display.cursorRow;
    startColumn_ = display.cursorColumn;
    if (columnBefore_ <= display.columns) {
      check(startRow_ == rowBefore_ && startColumn_ == columnBefore_ && scrolls() == scrollsBefore_,
            "the line starts at the cursor");
    } else {
      const bool scrolled = rowBefore_ == console_.textWindowRows();
      check(startColumn_ == 1 && startRow_ == (scrolled ? rowBefore_ : rowBefore_ + 1) &&
                scrolls() == scrollsBefore_ + (scrolled ? 1 : 0),
            "after a full row the line starts on the next row");
    }
    snapshot_ = display.cellsInOrder();
    if (!roomy()) return;
    for (long r = startRow_; r <= console_.textWindowRows(); ++r) {
      for (long c = r == startRow_ ? startColumn_ : 1; c <= display.columns; ++c)
        check(display.at(static_cast<int>(r), static_cast<int>(c)) == ' ', "the line starts on blank cells");
    }
  }

  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  const textio::TextConsole& console_;

  bool readStarted_ = false;
  int rowBefore_ = 1;
  int columnBefore_ = 1;
  long scrollsBefore_ = 0;
  long scrollsAtStart_ = 0;
  long startRow_ = 1;
  long startColumn_ = 1;
  std::vector<uint8_t> snapshot_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int rows = data[0] % 30 + 2;
  const int columns = data[1] % 120 + 1;
  const std::string prompt(data[2] % 200, 'P');

  platform::Display display(rows, columns);
  NullSink sink;
  textio::TextConsole console(display, sink);
  FuzzedKeys keys(data + 3, size - 3, console);
  try {
    for (;;) {
      console.writeText(prompt);
      keys.startRead();
      const std::string line = textio::editLine(console, keys);
      keys.checkFinished(line);
      console.writeLineEnd();
    }
  } catch (const textio::FatalFailure& fatal) {
    check(fatal.failure == textio::Failure::InputPastEndOfFile, "the editor fails only when the keys run out");
  } catch (const textio::BreakRequest&) {
  }
  return 0;
}
