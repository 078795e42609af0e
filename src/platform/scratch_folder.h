#pragma once
// A private folder in the temporary directory, for a library that writes its
// result to a named file: removed, with what it holds, when it goes.

#include <optional>
#include <string>

#include "platform/files.h"

namespace platform {

class ScratchFolder {
 public:
  /// Makes a new folder (mode 0700) in $TMPDIR, else /tmp; the error when it cannot.
  FileError make();
  ScratchFolder() = default;
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  /// The folder's path; empty before make().
  const std::string& path() const { return path_; }
  /// Removes the files in it and the folder itself (also done when it goes).
  void remove();

 private:
  std::string path_;
};

}  // namespace platform
