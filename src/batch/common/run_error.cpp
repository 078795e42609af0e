/*
 * Builds the text of errors and warnings and sends it through the print function that the
 * diagnostics were given. An error also raises the run's exit status, which never goes down again,
 * while a warning leaves it alone.
 */
#include "batch/common/run_error.h"

#include "batch/common/text.h"
#include "textio/failure.h"
#include "textio/file_failures.h"

namespace batch {

std::string errorText(const RunError& error) {
  std::string text = terminalText(error.source);
  if (error.line > 0) text += ":" + std::to_string(error.line);
  return text + ": " + error.message;
}

void Diagnostics::warn(const std::string& source, const std::string& text) {
  print_(terminalText(source) + ": warning: " + text);
}

void Diagnostics::fail(const RunError& error) {
  print_(errorText(error));
  if (error.status > status_) status_ = error.status;
}

std::string fileErrorText(platform::FileError error) {
  if (error == platform::FileError::None) return "no error";
  return std::string(textio::failureText(textio::fileFailure(error, textio::FileOperation::Any)));
}

// Only these two causes get a wording of their own for output; the others share fileErrorText's.
std::string outputErrorText(platform::FileError error) {
  switch (error) {
    case platform::FileError::NoSpace: return "no space left on the device";
    case platform::FileError::DeviceError: return "input/output error of the device";
    default: return fileErrorText(error);
  }
}

}  // namespace batch
