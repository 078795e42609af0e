#pragma once
// A file written whole or not at all: the bytes go to a new hidden file
// beside the target, which is flushed to disk and renamed into place at commit.

#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

/// One output file in the making; discarded unless committed.
class ReplacementOutput {
 public:
  ReplacementOutput() = default;
  ReplacementOutput(const ReplacementOutput&) = delete;
  ReplacementOutput& operator=(const ReplacementOutput&) = delete;
  ~ReplacementOutput() { discard(); }

  /// Starts the new file that will take the path's place (a directory or an
  /// unwritable file is refused before anything is made).
  FileError begin(const std::string& path);
  /// Appends bytes to the new file.
  FileError write(std::string_view bytes);
  /// Flushes the new file to disk, renames it over the path and syncs the
  /// directory; on an error nothing of it is left.
  FileError commit();
  /// Removes the new file; the old one stays as it was.
  void discard();

 private:
  int fd_ = -1;
  std::string target_;
  std::string temporary_;
  std::string directory_;
};

}  // namespace platform
