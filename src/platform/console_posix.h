#pragma once
// The console services on the real descriptors.

#include <string_view>

#include "platform/console.h"

namespace platform {

/// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, for
/// reading only, before anything else can take its number: a closed input
/// then ends at once, and a closed output refuses every write (EBADF), as a
/// closed descriptor would, so that the program can tell.
void openClosedStandardDescriptors();

/// Writes one line on standard error, the program's name before it.
void reportOnStandardError(std::string_view text);

/// How long the pause of the endings lasts.
inline constexpr int CONSOLE_PAUSE_MS = 250;

/// ConsoleServices on two file descriptors (not owned).
class PosixConsoleServices : public ConsoleServices {
 public:
  explicit PosixConsoleServices(int inputFd = 0, int outputFd = 1, int pauseMs = CONSOLE_PAUSE_MS);
  bool inputIsConsole() const override { return inputIsConsole_; }
  bool outputIsConsole() const override { return outputIsConsole_; }
  /// Sleeps pauseMs; a signal ends it early, for the key wait to report.
  void pause() override;

 private:
  bool inputIsConsole_;
  bool outputIsConsole_;
  int pauseMs_;
};

}  // namespace platform
