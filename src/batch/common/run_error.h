#pragma once
// The companion's errors: one type that carries where, what and the exit
// status, the run's messages as they go out, and the exit status of a run,
// worked out in one place.

#include <functional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "program/exit_status.h"

namespace batch {

/// An error of the run.
struct RunError {
  std::string source;  ///< the file or table as named in messages ("standard input" for "-")
  long line = 0;       ///< the line of source at fault; 0 when it concerns the whole source
  std::string message;
  int status = program::EXIT_FAILED;  ///< the exit status that the error gives the run
};

/// The error as the program prints it: "SOURCE[:LINE]: message", the source's
/// control characters shown as glyphs.
std::string errorText(const RunError& error);

/// The run's messages (one line each, without the program's name) and its exit
/// status: the highest status of the errors, program::EXIT_OK without any.
class Diagnostics {
 public:
  explicit Diagnostics(std::function<void(std::string_view)> print) : print_(std::move(print)) {}

  /// "SOURCE: warning: text"; the status stays.
  void warn(const std::string& source, const std::string& text);
  /// The error's line; the run's status is at least the error's.
  void fail(const RunError& error);
  /// A line of its own, such as a summary of errors already reported.
  void note(std::string_view text) { print_(text); }

  bool failed() const { return status_ != program::EXIT_OK; }
  /// The exit status of a command whose own result is result (verify's 1 for
  /// entries that differ): the higher of it and the errors'.
  int exitStatus(int result = program::EXIT_OK) const { return result > status_ ? result : status_; }

 private:
  std::function<void(std::string_view)> print_;
  int status_ = program::EXIT_OK;
};

/// The text of a host's refusal, as the program's failure texts name it.
std::string fileErrorText(platform::FileError error);

/// The text of a refused write of the output: the cause by name.
std::string outputErrorText(platform::FileError error);

}  // namespace batch
