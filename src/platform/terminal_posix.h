#pragma once
// The one owner of the terminal. It takes the terminal (raw mode, the scroll
// region) and gives it back (the settings it found, the whole screen as the
// scroll region, the terminal's own cursor shape, a visible cursor below the
// program's output): at every ending, for a stop (SIGTSTP, SIGTTIN, SIGTTOU)
// and, prepared beforehand, from a crash. On a continue it takes the terminal
// again and draws the whole screen. The signal handlers are put back at the end.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <termios.h>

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

/// Whether a terminal of this type (the TERM variable; null when unset) can
/// move its cursor: not when it is unset, empty, "dumb" or "unknown".
bool terminalTypeAddressesCursor(const char* type);

/// Whether a terminal of this type (the TERM variable) is a multiplexer, tmux or
/// GNU screen, that sends the keypad's Enter as a line feed (Ctrl-J, which the
/// line editor ignores) unless the keypad is in application mode, where it sends
/// ESC O M. The multiplexer keeps its own terminal's keypad mode itself, so that
/// the mode changes nothing else: the keypad's digits and signs stay characters.
bool terminalTypeNeedsKeypadMode(const char* type);

/// The TERM variable of the environment, null when unset.
const char* environmentTerminalType();

/// Waits, stopped, while the program is a background job of the terminal it
/// would take (the input's, else the output's), so that it neither draws over
/// the shell nor changes the terminal's settings from there: raises SIGTTIN
/// (SIGTTOU for an output alone) on its process group until it is in the
/// foreground; the job's fg continues it. Returns at once when neither is a
/// terminal, the terminal is not the controlling one, or the signal is ignored.
/// Run before the signal recorders are installed (the stop is the default action).
void waitUntilForeground(int inputFd, int outputFd);

/// The terminal session of the program, on standard input and output or
/// on the descriptors given (not owned). An output terminal whose type cannot
/// move the cursor gets the transcript, as an output that is no terminal does.
class TerminalSession {
 public:
  explicit TerminalSession(int inputFd = 0, int outputFd = 1, const char* terminalType = "xterm");
  /// Restores the terminal if no ending did.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  /// Takes the terminal over: the signal recorders, raw mode on a terminal
  /// input, and on a terminal output rows 1 to textWindowRows as the scroll
  /// region. Makes the display sink and the keyboard. The transcript is
  /// written in large blocks: before a wait for keys not yet typed, at
  /// flushOutput() and at the end.
  void start(int textWindowRows);

  bool inputIsTerminal() const { return inputIsTerminal_; }
  /// Whether the output is a terminal that the screen is drawn on.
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

  /// Writes out what the transcript holds.
  void flushOutput() { output_.flush(); }
  /// The errno of the first write that standard output refused; 0 while none was.
  int outputError() const { return output_.error(); }

  /// Gives the terminal back as an ending does, then stops the program; run
  /// by the key wait when a stop signal came.
  void suspend();
  /// Takes the terminal again, when the program is in the foreground, and
  /// draws the whole screen; run by the key wait after a SIGCONT.
  void resume();

 private:
  void record(std::function<void()> undo) { undo_.push_back(std::move(undo)); }
  void prepareRawMode();
  void takeTerminal();
  void giveTerminalBack(std::string_view cursorBelow);
  bool inForeground() const;
  void runUndo();

  int inputFd_;
  int outputFd_;
  bool inputIsTerminal_;
  bool outputIsTerminal_;
  bool insertsCharacters_;  ///< the output terminal's type has ICH and DCH
  bool keypadMode_;         ///< the keypad is put in application mode (DECKPAM) while the program holds the terminal
  TerminalSize size_;
  FdByteSink output_;
  std::unique_ptr<TtyRenderer> renderer_;  ///< set when the output is a terminal
  std::unique_ptr<TranscriptSink> transcript_;  ///< set when it is not
  std::unique_ptr<DisplaySink> sink_;
  std::unique_ptr<KeySource> keys_;
  std::vector<std::function<void()>> undo_;  ///< the signal handlers
  bool rawMode_ = false;                     ///< the input's settings were learnt: original_ and raw_ hold
  termios original_{};
  termios raw_{};
  int scrollRegionRows_ = 0;                 ///< rows of the scroll region set; 0 for none
  bool held_ = false;                        ///< the terminal is the program's now
  bool restored_ = false;
};

}  // namespace platform
