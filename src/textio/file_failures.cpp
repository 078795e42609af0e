/*
 * Chooses the failure to report from the host's reason and the operation that met it. The first
 * switch settles the reasons that have a meaning of their own for that operation; a reason that
 * breaks out of it gets the operation's general failure from the second switch.
 */
#include "textio/file_failures.h"

namespace textio {

Failure fileFailure(platform::FileError error, FileOperation operation) {
  using platform::FileError;
  switch (error) {
    case FileError::PathNotFound:
      return operation == FileOperation::Transfer ? Failure::PathFileAccessError : Failure::PathNotFound;
    case FileError::AccessDenied: return Failure::PathFileAccessError;
    case FileError::Locked:
    case FileError::ReadOnly: return Failure::PermissionDenied;
    case FileError::DeviceError: return Failure::DeviceIoError;
    case FileError::NoSpace:
      // When a file is being opened, lack of space falls through to the second switch:
      // TooManyFiles for output, FileNotFound for input.
      if (operation == FileOperation::Transfer || operation == FileOperation::Any) return Failure::DiskFull;
      break;
    case FileError::NotFound:
      if (operation == FileOperation::OpenForOutput) return Failure::PathNotFound;
      if (operation == FileOperation::Transfer) return Failure::PathFileAccessError;
      return Failure::FileNotFound;
    case FileError::NoMoreFiles:
      // The same reason during a transfer ends as PathFileAccessError.
      if (operation == FileOperation::Any) return Failure::TooManyFiles;
      break;
    case FileError::Refused:
      if (operation == FileOperation::Any) return Failure::PathFileAccessError;
      break;
    case FileError::WorkingDirectoryGone:
      return operation == FileOperation::OpenForInput ? Failure::FileNotFound : Failure::PathFileAccessError;
    case FileError::None:
    case FileError::Interrupted: break;
  }
  switch (operation) {
    case FileOperation::OpenForOutput: return Failure::TooManyFiles;  // a refused creation, the directory full included
    case FileOperation::OpenForInput: return Failure::FileNotFound;
    case FileOperation::Transfer: return Failure::PathFileAccessError;
    case FileOperation::Any: break;
  }
  // Reached for Any when the reason was not settled above: Interrupted, for one, ends here.
  return Failure::DeviceIoError;
}

}  // namespace textio
