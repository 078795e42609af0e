#pragma once
// The console services that the endings of the program use.

namespace platform {

/// Whether the program talks to a person, and the pause before its last key wait.
class ConsoleServices {
 public:
  virtual ~ConsoleServices() = default;
  /// Whether standard input is a terminal (not a file or a pipe).
  virtual bool inputIsConsole() const = 0;
  /// Whether standard output is a terminal.
  virtual bool outputIsConsole() const = 0;
  /// A short pause, so that keys still held are typed before they are discarded.
  virtual void pause() = 0;
};

}  // namespace platform
