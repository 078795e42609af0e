#include <cerrno>

#include <dirent.h>
#include <sys/stat.h>

#include "platform/directory.h"
#include "platform/files_posix.h"

namespace platform {

PathKind pathKind(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return PathKind::Missing;
  return S_ISDIR(st.st_mode) ? PathKind::Directory : PathKind::Other;
}

FileError forEachRegularFile(const std::string& directory, const std::function<void(std::string_view)>& regularFile) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return fileErrorFromErrno(errno);
  const int dirFd = ::dirfd(dir);
  FileError error = FileError::None;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) error = fileErrorFromErrno(errno);
      break;
    }
    if (entry->d_name[0] == '.') continue;
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st;
      regular = ::fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) regularFile(entry->d_name);
  }
  ::closedir(dir);
  return error;
}

}  // namespace platform
