#pragma once
// The run reset and the three endings of the program: normal, failure and
// break (and the stop asked for by a signal). Each ending returns the exit
// status; main restores the terminal and exits with it. Every ending first
// switches the function-key line off, so that nothing of it stays on the screen.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"
#include "program/exit_status.h"
#include "textio/failure.h"
#include "textio/text_console.h"

namespace textio {

/// The name by which the failure message names the program, padded to eight.
inline constexpr std::string_view MODULE_NAME = "VOV90";

/// What the endings need of the console beyond the screen.
struct EndingConsole {
  bool interactive = false;     ///< both standard input and output are terminals
  std::function<void()> pause;  ///< the short pause before the key wait
};

/// The registered reset and clean-up actions, and the endings that run them.
class Endings {
 public:
  Endings(TextConsole& console, platform::KeySource& keys, EndingConsole endingConsole);

  /// Adds a clean-up action that every ending runs, in the order of registration.
  void registerEndAction(std::function<void()> action);
  /// Adds an action that every run reset runs, in the order of registration.
  void registerResetAction(std::function<void()> action);
  /// Runs the reset actions; shows nothing.
  void resetRun();

  /// The normal end: clean-up, nothing shown. Returns the exit status.
  int endProgram();
  /// The failure ending: the message line, clean-up, the key wait.
  int failureEnding(const FatalFailure& failure);
  /// The break ending: "*Break*", clean-up, the key wait.
  int breakEnding();
  /// The stop asked for by a signal: clean-up only; 128 plus the signal.
  int terminationEnding(int signal);

  /// The message line of a failure, as the failure ending writes it.
  static std::string messageLine(const FatalFailure& failure);

 private:
  // Runs each clean-up action once. A failure raised by one (a print job the
  // spooler refused, say) is returned so that it can still be reported.
  std::optional<FatalFailure> runEndActions();
  void waitForKey();
  int finishWithFailure(const FatalFailure& failure);
  // The status of the ending, or of a signal that cut a clean-up short.
  int statusOr(int status) const;

  TextConsole& console_;
  platform::KeySource& keys_;
  EndingConsole endingConsole_;
  std::vector<std::function<void()>> endActions_;
  std::vector<std::function<void()>> resetActions_;
  std::size_t endActionsRun_ = 0;
  int interruptedStatus_ = 0;  ///< 128 + n (130 for a break) when a clean-up was cut short
};

}  // namespace textio
