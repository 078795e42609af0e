#pragma once
// Key events and the source they come from. A character key carries its 8-bit
// code; the keys that have no character of their own are named.

#include <cstdint>
#include <optional>

namespace platform {

/// The keys that have no character of their own. Key::Character is any key
/// that gives a character code, control characters included.
enum class Key {
  Character,
  Backspace,  ///< the terminal's erase key; Ctrl-H arrives as the character 8
  Delete,
  Insert,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  CtrlLeft,
  CtrlRight,
  CtrlUp,
  CtrlDown,
  CtrlHome,
  CtrlEnd,
  CtrlPageUp,
  CtrlPageDown,
  ShiftTab,
  Function,     ///< F1 to F12, number in `code`, modifiers in `modifiers`
  AltCharacter, ///< Alt with a letter, digit, "-" or "=", the character in `code`
  Glyph,        ///< a typed glyph whose code page 437 code (in `code`) is a control code, 1 to 31:
                ///< a character of the line, never the editing key of that code
  Break,        ///< a break request that arrived as a signal
  Unmappable,   ///< a key the terminal sent that has no place in the key table: the bell
  Unknown,      ///< a sequence that stands for no key of the table
};

/// Modifier bits of a function key.
enum Modifier : uint8_t { NoModifier = 0, Shift = 1, Alt = 2, Ctrl = 4 };

/// One key press.
struct KeyEvent {
  Key key = Key::Character;
  uint8_t code = 0;       ///< the character code, or the function key's number
  uint8_t modifiers = 0;  ///< Modifier bits, for Key::Function

  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

/// A character key event.
constexpr KeyEvent characterKey(uint8_t code) { return KeyEvent{Key::Character, code, 0}; }
/// A named key event.
constexpr KeyEvent namedKey(Key key, uint8_t code = 0, uint8_t modifiers = 0) {
  return KeyEvent{key, code, modifiers};
}

/// Why the keyboard gave no key.
enum class KeyboardEnd {
  EndOfInput,  ///< standard input has no more bytes
  Terminated,  ///< the program was asked to stop (SIGTERM, SIGHUP); see terminationSignal()
};

/// The keyboard: key events in the order they were typed.
class KeySource {
 public:
  virtual ~KeySource() = default;
  /// Whether a key is waiting now, without waiting for one.
  virtual bool keyWaiting() = 0;
  /// The next key, waiting for one when none is there. Empty when no key will
  /// come; endReason() then tells why.
  virtual std::optional<KeyEvent> nextKey() = 0;
  /// Why nextKey() gave nothing.
  virtual KeyboardEnd endReason() const { return KeyboardEnd::EndOfInput; }
  /// The signal that asked the program to stop, when endReason() is Terminated.
  virtual int terminationSignal() const { return 0; }
  /// Throws away every key typed so far.
  virtual void discardTypedAhead() = 0;
  /// Whether the keys come from a terminal (not from a file or a pipe).
  virtual bool isTerminal() const = 0;
};

}  // namespace platform
