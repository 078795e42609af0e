#pragma once
// The one owner of the terminal. Every change it makes (raw mode, the scroll
// region, the cursor's shape and visibility, the signal handlers) records the
// action that undoes it; every ending of the program replays them in reverse.

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/byte_sink.h"
#include "platform/display.h"
#include "platform/display_posix.h"
#include "platform/keyboard_posix.h"

namespace platform {

/// The screen the texts are laid out for, and the size taken when the terminal's cannot be learnt.
inline constexpr int SCREEN_ROWS = 25;
inline constexpr int SCREEN_COLUMNS = 80;
/// The fewest rows a screen has: one text row above the bottom row.
inline constexpr int MIN_SCREEN_ROWS = 2;

/// The size of a terminal in character cells.
struct TerminalSize {
  int rows = SCREEN_ROWS;
  int columns = SCREEN_COLUMNS;
};

/// The size of the terminal on fd; 80 by 25 when it cannot be learnt.
TerminalSize terminalSizeOf(int fd);

/// Whether the locale of the environment uses UTF-8 for characters.
bool localeUsesUtf8();

/// The terminal session of the program, on standard input and output or
/// on the descriptors given (not owned).
class TerminalSession {
 public:
  explicit TerminalSession(int inputFd = 0, int outputFd = 1);
  /// Restores the terminal if no ending did.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  /// Takes the terminal over: the signal recorders, raw mode on a terminal
  /// input, and on a terminal output rows 1 to textWindowRows as the scroll
  /// region. Makes the display sink and the keyboard.
  void start(int textWindowRows);

  bool inputIsTerminal() const { return inputIsTerminal_; }
  bool outputIsTerminal() const { return outputIsTerminal_; }
  /// The size of the output terminal when the session started.
  TerminalSize size() const { return size_; }
  /// The size of the screen shown on it: the terminal's, with at least
  /// MIN_SCREEN_ROWS rows (a shorter terminal shows the rows around the cursor).
  TerminalSize screenSize() const { return {std::max(size_.rows, MIN_SCREEN_ROWS), size_.columns}; }

  /// Where the display is shown: the terminal renderer, or the transcript.
  DisplaySink& displaySink() { return *sink_; }
  /// The keyboard on the input.
  KeySource& keySource() { return *keys_; }

  /// Undoes every change in reverse order and, on a terminal, leaves the
  /// cursor at column 1 below the display's last output. Safe to run twice.
  void restore(const Display& display);
  /// Undoes every change; the cursor goes below what the terminal was last shown.
  void restore();

 private:
  void record(std::function<void()> undo) { undo_.push_back(std::move(undo)); }
  void enterRawMode();
  void runUndo();

  int inputFd_;
  int outputFd_;
  bool inputIsTerminal_;
  bool outputIsTerminal_;
  TerminalSize size_;
  FdByteSink output_;
  std::unique_ptr<TtyRenderer> renderer_;  ///< set when the output is a terminal
  std::unique_ptr<DisplaySink> sink_;
  std::unique_ptr<KeySource> keys_;
  std::vector<std::function<void()>> undo_;
  bool restored_ = false;
};

}  // namespace platform
