/*
 * Turns a failure condition into its message text and into an exception that carries the place it
 * was raised. failProgram takes the caller's source location, locationOf packs it into two 16-bit
 * numbers, and the thrown FatalFailure brings both to the code that reports it. A break travels as
 * a separate type, so a handler for FatalFailure does not catch it.
 */
#include "textio/failure.h"

namespace textio {

std::string_view failureText(Failure failure) {
  switch (failure) {
    case Failure::BadFileNameOrNumber: return "Bad file name or number";
    case Failure::BadFileName: return "Bad file name";
    case Failure::BadFileMode: return "Bad file mode";
    case Failure::FileAlreadyOpen: return "File already open";
    case Failure::FileNotFound: return "File not found";
    case Failure::PathNotFound: return "Path not found";
    case Failure::PathFileAccessError: return "Path/File access error";
    case Failure::PermissionDenied: return "Permission denied";
    case Failure::TooManyFiles: return "Too many files";
    case Failure::DiskFull: return "Disk full";
    case Failure::DiskNotReady: return "Disk not ready";
    case Failure::DiskMediaError: return "Disk-media error";
    case Failure::DeviceUnavailable: return "Device unavailable";
    case Failure::DeviceTimeout: return "Device timeout";
    case Failure::DeviceFault: return "Device fault";
    case Failure::OutOfPaper: return "Out of paper";
    case Failure::DeviceIoError: return "Device I/O error";
    case Failure::InputPastEndOfFile: return "Input past end of file";
    case Failure::OutOfData: return "Out of DATA";
    case Failure::SyntaxError: return "Syntax error";
    case Failure::Overflow: return "Overflow";
    case Failure::TypeMismatch: return "Type mismatch";
    case Failure::OutOfMemory: return "Out of memory";
  }
  // Reached only by a value outside the enumerators; with no default case above, a compiler can
  // warn when a new one lacks its text.
  return "Unprintable error";
}

Location locationOf(const std::source_location& where) {
  // FNV-1a over the file's base name: stable across build folders.
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  uint32_t hash = 2166136261u;
  for (unsigned char c : file) hash = (hash ^ c) * 16777619u;
  return Location{static_cast<uint16_t>(hash ^ (hash >> 16)), static_cast<uint16_t>(where.line())};
}

void failProgram(Failure failure, std::source_location where) {
  // The default argument is evaluated where failProgram is called, so a failure raised in a helper
  // such as finishItem shows the helper's line, not that of the helper's caller.
  throw FatalFailure{failure, locationOf(where)};
}

void breakProgram() { throw BreakRequest{}; }

}  // namespace textio
