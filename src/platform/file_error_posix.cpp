/*
 * Maps errno values to the coarser FileError reasons in one stateless switch, several codes
 * sharing a reason.
 */
#include "platform/file_error_posix.h"

#include <cerrno>

namespace platform {

FileError fileErrorFromErrno(int error) {
  switch (error) {
    case 0: return FileError::None;
    case ENOENT: return FileError::NotFound;
    case ENOTDIR: return FileError::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return FileError::AccessDenied;
    case EROFS: return FileError::ReadOnly;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Equal case labels would not compile, so this one exists only where the values differ.
    case EWOULDBLOCK:
#endif
    case ETXTBSY: return FileError::Locked;
    case EMFILE:
    case ENFILE: return FileError::NoMoreFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FileError::NoSpace;
    case EIO: return FileError::DeviceError;
    // ELOOP lands here too, so callers wanting AccessDenied for a symbolic link test it first.
    default: return FileError::Refused;
  }
}

}  // namespace platform
