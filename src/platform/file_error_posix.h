#pragma once
// The FileError of an errno value, for the POSIX implementations of the file system.

#include "platform/files.h"

namespace platform {

/// The FileError that an errno value stands for.
FileError fileErrorFromErrno(int error);

}  // namespace platform
