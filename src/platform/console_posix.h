#pragma once
// The console services on the real descriptors.

#include "platform/console.h"

namespace platform {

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
