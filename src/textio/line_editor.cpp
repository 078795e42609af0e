#include "textio/line_editor.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "textio/failure.h"

namespace textio {
namespace {

using platform::Key;
using platform::KeyEvent;

/// What a key does to the edit line.
enum class Action {
  Place,            // a character key
  Enter,
  Backspace,
  Delete,
  Left,
  Right,
  Home,
  End,
  WordLeft,
  WordRight,
  DeleteToEnd,
  Clear,
  ToggleInsert,
  Tab,
  InsertOffOnly,    // Ctrl-Enter: ignored, but it still leaves insert mode
  FunctionKeyLine,
  Break,
  Bell,
  Ignore,
};

// Control characters act as the named keys they stand for; the rest of the
// codes are characters of the line.
Action actionOfCode(uint8_t code) {
  switch (code) {
    case 0: return Action::Bell;  // Ctrl-2 arrives as NUL
    case 2: return Action::WordLeft;
    case 3: return Action::Break;
    case 5: return Action::DeleteToEnd;
    case 6: return Action::WordRight;
    case 7: return Action::Bell;
    case 8: return Action::Backspace;
    case 9: return Action::Tab;
    case 10: return Action::InsertOffOnly;
    case 11: return Action::Home;
    case 12: return Action::Bell;  // Ctrl-Home
    case 13: return Action::Enter;
    case 14: return Action::End;
    case 18: return Action::ToggleInsert;
    case 20: return Action::FunctionKeyLine;
    case 21: return Action::Clear;
    case 27: return Action::Clear;
    case 28: return Action::Right;
    case 29: return Action::Left;
    case 30: return Action::Bell;  // Up
    case 31: return Action::Bell;  // Down
    default: return Action::Place;
  }
}

Action actionOf(const KeyEvent& key) {
  switch (key.key) {
    case Key::Character: return actionOfCode(key.code);
    // A glyph is placed where its code would be, else it rings: it never edits.
    case Key::Glyph: return actionOfCode(key.code) == Action::Place ? Action::Place : Action::Bell;
    case Key::Backspace: return Action::Backspace;
    case Key::Delete: return Action::Delete;
    case Key::Insert: return Action::ToggleInsert;
    case Key::Left: return Action::Left;
    case Key::Right: return Action::Right;
    case Key::Home: return Action::Home;
    case Key::End: return Action::End;
    case Key::CtrlLeft: return Action::WordLeft;
    case Key::CtrlRight: return Action::WordRight;
    case Key::CtrlEnd: return Action::DeleteToEnd;
    case Key::Up:
    case Key::Down:
    case Key::PageUp:
    case Key::PageDown:
    case Key::CtrlHome:
    case Key::CtrlPageUp:
    case Key::CtrlPageDown:
    case Key::ShiftTab:
    case Key::AltCharacter:
    case Key::Unmappable: return Action::Bell;
    // F1 to F12 alone do nothing; with Shift, Ctrl or Alt they ring.
    case Key::Function: return key.modifiers == 0 ? Action::Ignore : Action::Bell;
    case Key::Break: return Action::Break;
    case Key::CtrlUp:
    case Key::CtrlDown:
    case Key::Unknown: return Action::Ignore;
  }
  return Action::Ignore;
}

// These keys leave insert mode before they act.
bool endsInsertMode(Action action) {
  switch (action) {
    case Action::Enter:
    case Action::Left:
    case Action::Right:
    case Action::Home:
    case Action::End:
    case Action::WordLeft:
    case Action::WordRight:
    case Action::DeleteToEnd:
    case Action::Clear:
    case Action::InsertOffOnly:
    case Action::Break: return true;
    default: return false;
  }
}

bool isWordCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

/// A screen position; rows above the text window have scrolled away.
struct Cell {
  int row;
  int column;
};

/// One read: the edit line, its cursor and insert flag, and where position 0
/// stands on the screen.
class Editor {
 public:
  Editor(TextConsole& console, platform::KeySource& keys) : console_(console), keys_(keys) {
    // A prompt that filled its row leaves the cursor past the edge: the line
    // starts on the next row.
    if (console_.column() > console_.lineWidth()) console_.nextRow();
    startRow_ = console_.row();
    startColumn_ = console_.column();
  }

  std::string run() {
    for (;;) {
      waitingCursor();
      KeyEvent key = nextKey();
      std::optional<KeyEvent> after;
      if (actionOf(key) == Action::Place) {
        std::string batch(1, static_cast<char>(key.code));
        // Keys typed ahead are shown together; the key that ends the batch
        // acts after it.
        while (batch.size() < BATCH_LIMIT && keys_.keyWaiting()) {
          KeyEvent next = nextKey();
          if (actionOf(next) != Action::Place) {
            after = next;
            break;
          }
          batch.push_back(static_cast<char>(next.code));
        }
        place(batch);
      } else {
        after = key;
      }
      if (after && act(*after)) return finish();
    }
  }

 private:
  int width() const { return console_.lineWidth(); }

  Cell cellOf(std::size_t position) const {
    const long offset = static_cast<long>(startColumn_ - 1) + static_cast<long>(position);
    return Cell{startRow_ + static_cast<int>(offset / width()), static_cast<int>(offset % width()) + 1};
  }

  // Where the console's cursor goes when the read ends: right after the last
  // character, past the edge when it filled its row, as printed text leaves it.
  Cell endCell() const {
    if (line_.empty()) return cellOf(0);
    Cell last = cellOf(line_.size() - 1);
    return Cell{last.row, last.column + 1};
  }

  KeyEvent nextKey() {
    if (std::optional<KeyEvent> key = keys_.nextKey()) return *key;
    stopAtEnd();
    if (keys_.endReason() == platform::KeyboardEnd::Terminated)
      throw TerminationRequest{keys_.terminationSignal()};
    failProgram(Failure::InputPastEndOfFile);
  }

  void waitingCursor() {
    reveal(cursor_);
    revealAbove(cursor_);
    Cell at = cellOf(cursor_);
    console_.moveCursor(at.row, at.column);
    console_.setCursor(true, insert_ ? platform::CursorShape::Block : platform::CursorShape::Underline);
    console_.present();
  }

  // Acts on a key that is not placed as a character; true when the line is done.
  bool act(const KeyEvent& key) {
    const Action action = actionOf(key);
    if (endsInsertMode(action)) insert_ = false;
    const std::size_t oldLength = line_.size();
    switch (action) {
      case Action::Place: place(std::string(1, static_cast<char>(key.code))); break;
      case Action::Enter: return true;
      case Action::Backspace:
        if (cursor_ > 0) {
          --cursor_;
          line_.erase(cursor_, 1);
          redraw(cursor_, oldLength);
        } else if (!line_.empty()) {
          line_.erase(0, 1);
          redraw(0, oldLength);
        }
        break;
      case Action::Delete:
        if (cursor_ < line_.size()) {
          line_.erase(cursor_, 1);
          redraw(cursor_, oldLength);
        }
        break;
      case Action::Left:
        if (cursor_ > 0) --cursor_;
        break;
      case Action::Right:
        if (cursor_ < line_.size()) {
          ++cursor_;
        } else {
          place(" ");
        }
        break;
      case Action::Home: cursor_ = 0; break;
      case Action::End: cursor_ = line_.size(); break;
      case Action::WordLeft:
        while (cursor_ > 0 && !isWordCharacter(line_[cursor_ - 1])) --cursor_;
        while (cursor_ > 0 && isWordCharacter(line_[cursor_ - 1])) --cursor_;
        break;
      case Action::WordRight:
        while (cursor_ < line_.size() && isWordCharacter(line_[cursor_])) ++cursor_;
        while (cursor_ < line_.size() && !isWordCharacter(line_[cursor_])) ++cursor_;
        break;
      case Action::DeleteToEnd:
        line_.erase(cursor_);
        redraw(cursor_, oldLength);
        break;
      case Action::Clear:
        line_.clear();
        cursor_ = 0;
        redraw(0, oldLength);
        break;
      case Action::ToggleInsert: insert_ = !insert_; break;
      case Action::Tab: place(std::string(TAB_STOP - cursor_ % TAB_STOP, ' ')); break;
      case Action::InsertOffOnly: break;
      case Action::FunctionKeyLine: console_.setFunctionKeyLine(!console_.functionKeyLine()); break;
      case Action::Break:
        stopAtEnd();
        breakProgram();
      case Action::Bell: console_.bell(); break;
      case Action::Ignore: break;
    }
    return false;
  }

  // Places characters at the cursor in the current mode, all or none.
  void place(std::string_view characters) {
    const std::size_t newLength =
        insert_ ? line_.size() + characters.size() : std::max(line_.size(), cursor_ + characters.size());
    if (newLength > LINE_LIMIT) {
      console_.bell();
      return;
    }
    const std::size_t from = cursor_;
    if (insert_) {
      line_.insert(cursor_, characters);
    } else {
      line_.replace(cursor_, std::min(characters.size(), line_.size() - cursor_), characters);
    }
    cursor_ += characters.size();
    redraw(from, insert_ ? line_.size() : cursor_);
  }

  // Shows positions from `from` up to `to` as the line now holds them: a
  // blank where a deletion freed a cell.
  void redraw(std::size_t from, std::size_t to) {
    console_.setCursor(false);
    if (!line_.empty()) reveal(line_.size() - 1);
    reveal(cursor_);
    for (std::size_t p = from; p < to; ++p) {
      Cell cell = cellOf(p);
      if (cell.row < 1 || cell.row > console_.textWindowRows()) continue;  // off the window
      console_.putCell(cell.row, cell.column, p < line_.size() ? static_cast<uint8_t>(line_[p]) : ' ');
    }
  }

  // Scrolls the text window until a position's row is on it. The row that
  // comes in shows the positions the line has there (after revealAbove).
  void reveal(std::size_t position) {
    const int bottom = console_.textWindowRows();
    while (cellOf(position).row > bottom) {
      console_.moveCursor(bottom, 1);
      console_.nextRow();
      --startRow_;
      for (int column = 1; column <= width(); ++column) {
        const long p = positionAt(bottom, column);
        if (p >= 0 && p < static_cast<long>(line_.size()))
          console_.putCell(bottom, column, static_cast<uint8_t>(line_[static_cast<std::size_t>(p)]));
      }
    }
  }

  // A text window shorter than the line: a position whose row has scrolled off
  // the top comes back as the top row, the line drawn again from there; the
  // text that stood before the line is gone from the window by then.
  void revealAbove(std::size_t position) {
    const int above = 1 - cellOf(position).row;
    if (above <= 0) return;
    startRow_ += above;
    for (int row = 1; row <= console_.textWindowRows(); ++row) {
      for (int column = 1; column <= width(); ++column) {
        const long p = positionAt(row, column);
        const bool inLine = p >= 0 && p < static_cast<long>(line_.size());
        console_.putCell(row, column, inLine ? static_cast<uint8_t>(line_[static_cast<std::size_t>(p)]) : ' ');
      }
    }
  }

  // The line position that a cell of the screen shows; negative before the line.
  long positionAt(int row, int column) const {
    return static_cast<long>(row - startRow_) * width() + (column - startColumn_);
  }

  // Leaves the screen cursor hidden after the typed text and gives the
  // transcript the line as typed.
  void stopAtEnd() {
    if (!line_.empty()) reveal(line_.size() - 1);
    Cell end = endCell();
    console_.setCursor(false);
    console_.moveCursor(end.row, end.column);
    console_.transcribe(line_);
    console_.setTranscribing(true);
  }

  std::string finish() {
    stopAtEnd();
    return line_;
  }

  TextConsole& console_;
  platform::KeySource& keys_;
  std::string line_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
  int startRow_ = 1;
  int startColumn_ = 1;
};

}  // namespace

std::string editLine(TextConsole& console, platform::KeySource& keys) {
  console.setTranscribing(false);
  Editor editor(console, keys);
  return editor.run();
}

}  // namespace textio
