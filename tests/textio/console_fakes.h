#pragma once
// Test doubles for the screen and the keyboard: a sink that records every
// present, and a keyboard that plays a script of keys.

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "textio/text_console.h"

namespace textio::fakes {

/// The screen as one present showed it.
struct Frame {
  std::vector<std::string> rows;  ///< each row without its trailing blanks
  int cursorRow = 0;
  int cursorColumn = 0;
  bool cursorVisible = false;
  platform::CursorShape cursorShape = platform::CursorShape::Underline;
};

/// A row's text without its trailing blanks.
inline std::string trimmedRow(const platform::Display& display, int row) {
  std::string text = display.rowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

/// Keeps every present as a Frame and counts the bells and scrolls it consumes.
class RecordingSink : public platform::DisplaySink {
 public:
  using platform::DisplaySink::present;
  void present(const platform::Display& display, std::string_view text) override {
    Frame frame;
    for (int r = 1; r <= display.rows; ++r) frame.rows.push_back(trimmedRow(display, r));
    frame.cursorRow = display.cursorRow;
    frame.cursorColumn = display.cursorColumn;
    frame.cursorVisible = display.cursorVisible;
    frame.cursorShape = display.cursorShape;
    frames.push_back(frame);
    bells = static_cast<int>(display.bells);
    scrolls = static_cast<int>(display.scrolls);
    transcript += text;
  }

  std::vector<Frame> frames;
  int bells = 0;
  int scrolls = 0;
  std::string transcript;
};

/// A keyboard that plays a script. Keys come in bursts: the first key of a
/// burst is typed only when the program waits for it, the rest of the burst is
/// already waiting by then (typed ahead).
class ScriptedKeys : public platform::KeySource {
 public:
  explicit ScriptedKeys(const RecordingSink& sink) : sink_(sink) {}

  /// Each key a burst of its own: typing speed.
  ScriptedKeys& type(const std::vector<platform::KeyEvent>& keys) {
    for (const auto& key : keys) queue_.push_back({key, true});
    return *this;
  }
  /// All keys in one burst: typed ahead while the program was busy.
  ScriptedKeys& typeAhead(const std::vector<platform::KeyEvent>& keys) {
    bool first = true;
    for (const auto& key : keys) {
      queue_.push_back({key, first});
      first = false;
    }
    return *this;
  }
  /// What the keyboard reports when the script has run out.
  ScriptedKeys& endWith(platform::KeyboardEnd reason, int signal = 0) {
    end_ = reason;
    signal_ = signal;
    return *this;
  }

  bool keyWaiting() override { return !queue_.empty() && !queue_.front().startsBurst; }

  std::optional<platform::KeyEvent> nextKey() override {
    // A wait: the screen must have been brought up to date before it.
    if (queue_.empty() || queue_.front().startsBurst) {
      if (sink_.frames.size() == presentsAtLastWait_) ++waitsWithoutPresent;
      presentsAtLastWait_ = sink_.frames.size();
      ++waits;
    }
    if (queue_.empty()) return std::nullopt;
    platform::KeyEvent key = queue_.front().key;
    queue_.pop_front();
    return key;
  }

  platform::KeyboardEnd endReason() const override { return end_; }
  int terminationSignal() const override { return signal_; }
  void discardTypedAhead() override { queue_.clear(); }
  bool isTerminal() const override { return true; }

  /// Keys of the script not read yet.
  std::size_t remaining() const { return queue_.size(); }

  int waits = 0;                ///< times the program waited for a key
  int waitsWithoutPresent = 0;  ///< waits with nothing presented since the last one

 private:
  struct Entry {
    platform::KeyEvent key;
    bool startsBurst;
  };
  const RecordingSink& sink_;
  std::deque<Entry> queue_;
  std::size_t presentsAtLastWait_ = static_cast<std::size_t>(-1);
  platform::KeyboardEnd end_ = platform::KeyboardEnd::EndOfInput;
  int signal_ = 0;
};

/// Keys written as text, with named keys in braces: "ab{Left}c{Enter}".
/// Plain characters are character keys; {Enter}, {Tab} and {Esc} are their
/// control characters, as the keyboard delivers them.
inline std::vector<platform::KeyEvent> keys(std::string_view script) {
  using platform::Key;
  using platform::namedKey;
  struct Named {
    std::string_view name;
    platform::KeyEvent key;
  };
  static const Named table[] = {
      {"Enter", platform::characterKey(13)},
      {"Tab", platform::characterKey(9)},
      {"Esc", platform::characterKey(27)},
      {"BS", namedKey(Key::Backspace)},
      {"Del", namedKey(Key::Delete)},
      {"Ins", namedKey(Key::Insert)},
      {"Left", namedKey(Key::Left)},
      {"Right", namedKey(Key::Right)},
      {"Up", namedKey(Key::Up)},
      {"Down", namedKey(Key::Down)},
      {"Home", namedKey(Key::Home)},
      {"End", namedKey(Key::End)},
      {"PgUp", namedKey(Key::PageUp)},
      {"PgDn", namedKey(Key::PageDown)},
      {"CtrlLeft", namedKey(Key::CtrlLeft)},
      {"CtrlRight", namedKey(Key::CtrlRight)},
      {"CtrlUp", namedKey(Key::CtrlUp)},
      {"CtrlHome", namedKey(Key::CtrlHome)},
      {"CtrlEnd", namedKey(Key::CtrlEnd)},
      {"CtrlPgUp", namedKey(Key::CtrlPageUp)},
      {"ShiftTab", namedKey(Key::ShiftTab)},
      {"F1", namedKey(Key::Function, 1)},
      {"F12", namedKey(Key::Function, 12)},
      {"ShiftF1", namedKey(Key::Function, 1, platform::Shift)},
      {"CtrlF11", namedKey(Key::Function, 11, platform::Ctrl)},
      {"AltX", namedKey(Key::AltCharacter, 'x')},
      {"Break", namedKey(Key::Break)},
      {"Unknown", namedKey(Key::Unknown)},
      {"Unmappable", namedKey(Key::Unmappable)},
      // Typed glyphs of the control codes: a smiley, a section sign, a pilcrow, a note, a heart.
      {"Smiley", namedKey(Key::Glyph, 1)},
      {"Section", namedKey(Key::Glyph, 21)},
      {"Pilcrow", namedKey(Key::Glyph, 20)},
      {"Note", namedKey(Key::Glyph, 13)},
      {"Heart", namedKey(Key::Glyph, 3)},
  };
  std::vector<platform::KeyEvent> result;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '{') {
      result.push_back(platform::characterKey(static_cast<uint8_t>(script[i])));
      continue;
    }
    const std::size_t close = script.find('}', i);
    const std::string_view name = script.substr(i + 1, close - i - 1);
    bool found = false;
    for (const Named& named : table) {
      if (named.name == name) {
        result.push_back(named.key);
        found = true;
      }
    }
    if (!found) throw std::invalid_argument("no key named " + std::string(name));
    i = close;
  }
  return result;
}

/// An 80-by-25 screen with its console, a recording sink and a scripted keyboard.
struct ScreenFixture {
  platform::Display display{25, 80};
  RecordingSink sink;
  TextConsole console{display, sink};
  ScriptedKeys keyboard{sink};

  /// A row of the screen as it stands now, without trailing blanks.
  std::string row(int r) const { return trimmedRow(display, r); }
};

}  // namespace textio::fakes
