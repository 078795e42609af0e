#pragma once
// The conditions that end the program, and their texts. Every failure text of
// the system is written here and nowhere else.

#include <cstdint>
#include <source_location>
#include <string_view>

namespace textio {

/// A condition that the program cannot go on from.
enum class Failure {
  BadFileNameOrNumber,
  BadFileName,
  BadFileMode,
  FileAlreadyOpen,
  FileNotFound,
  PathNotFound,
  PathFileAccessError,
  PermissionDenied,
  TooManyFiles,
  DiskFull,
  DiskNotReady,
  DiskMediaError,
  DeviceUnavailable,
  DeviceTimeout,
  DeviceFault,
  OutOfPaper,
  DeviceIoError,
  InputPastEndOfFile,
  OutOfData,
  SyntaxError,
  Overflow,
  TypeMismatch,
  OutOfMemory,
};

/// The message text of a failure; "Unprintable error" for one without a text.
std::string_view failureText(Failure failure);

/// Where in the program a failure was raised, shown as XXXX:XXXX.
struct Location {
  uint16_t segment = 0;  ///< tells the source files apart
  uint16_t offset = 0;   ///< the line within the file
};

/// The location of a call site.
Location locationOf(const std::source_location& where);

/// A failure on its way to the failure ending. Thrown by failProgram and
/// caught in main, or by the rare caller that may recover (the save).
struct FatalFailure {
  Failure failure;
  Location location;
  bool workingFolderGone = false;  ///< the working directory was removed under the program
};

/// What a save that failed says once, on the line after the failure's text,
/// when the working directory was removed under the program.
inline constexpr std::string_view WORKING_FOLDER_GONE_TEXT =
    "The working folder no longer exists: make it again to save there";

/// Ends the program with a failure: throws FatalFailure, located at the caller.
[[noreturn]] void failProgram(Failure failure,
                              std::source_location where = std::source_location::current());

/// Thrown by breakProgram: the user pressed Ctrl-Break or Ctrl-C at a prompt.
struct BreakRequest {};

/// Ends the program through the break ending: throws BreakRequest.
[[noreturn]] void breakProgram();

/// Thrown when the program was asked to stop by a signal (SIGTERM, SIGHUP).
struct TerminationRequest {
  int signal;
};

}  // namespace textio
