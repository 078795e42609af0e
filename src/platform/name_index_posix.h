#pragma once
// The look-up of a name without regard to case in a directory of the host:
// the names of the directories looked in are kept, up to date through inotify,
// so that a name that differs only in case is found without reading a large
// directory again.

#include <sys/types.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files.h"

namespace platform {

/// The names of directories, each kept up to date by inotify events, so that a
/// name that differs only in case is found without reading the directory again.
class DirectoryIndex {
 public:
  DirectoryIndex() = default;
  ~DirectoryIndex();
  DirectoryIndex(const DirectoryIndex&) = delete;
  DirectoryIndex& operator=(const DirectoryIndex&) = delete;

  /// The entry of a directory that equals name without regard to case (the
  /// first in byte order when several do); empty when there is none.
  FileError find(int directory, const std::string& name, std::string& found);

 private:
  struct Names {
    dev_t device = 0;
    ino_t inode = 0;
    int watch = -1;
    std::unordered_map<std::string, std::vector<std::string>> byLowerCase;
  };

  void applyEvents();
  void forgetAll();
  /// Adds the names of a directory (but "." and "..") to names; count is how many.
  static FileError readNames(int directory, Names& names, std::size_t& count);

  int inotify_ = -1;
  bool unavailable_ = false;
  std::vector<Names> directories_;
};

}  // namespace platform
