/*
 * Creates a uniquely named folder and later unlinks its files before the folder itself, with a
 * non-empty path_ marking one still to be removed.
 */
#include "platform/scratch_folder.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/files_posix.h"

namespace platform {

FileError ScratchFolder::make() {
  remove();
  const char* variable = std::getenv("TMPDIR");
  std::string name = std::string(variable != nullptr && *variable != '\0' ? variable : "/tmp") + "/scl90-XXXXXX";
  // mkdtemp overwrites the six X's in name itself; path_ is set only on success.
  if (::mkdtemp(name.data()) == nullptr) return fileErrorFromErrno(errno);
  path_ = name;
  return FileError::None;
}

void ScratchFolder::remove() {
  if (path_.empty()) return;
  if (DIR* folder = ::opendir(path_.c_str())) {
    // Names are gathered first, so that no entry is deleted while readdir is still walking the
    // folder.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(folder);
    for (const std::string& name : names) ::unlink((path_ + "/" + name).c_str());
  }
  ::rmdir(path_.c_str());
  path_.clear();
}

ScratchFolder::~ScratchFolder() { remove(); }

}  // namespace platform
