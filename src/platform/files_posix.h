#pragma once
// The file services on a POSIX host.

#include <map>
#include <string>

#include "platform/files.h"

namespace platform {

/// How a replacement file is made.
struct PosixFileOptions {
  /// Make the new file with O_TMPFILE where the file system supports it; when
  /// off (or unsupported) a uniquely named hidden file beside the target is used.
  bool useTmpFile = true;
};

/// The FileError that an errno value stands for.
FileError fileErrorFromErrno(int error);

/// FileSystem on POSIX calls. Ignores SIGXFSZ from its construction on, so that
/// a file size limit shows as a failed write rather than ending the process.
class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(PosixFileOptions options = {});
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  std::string currentDirectory() override;
  Resolution resolve(bool absolute, const std::vector<std::string>& components) override;
  Opened openForReading(const std::string& hostPath) override;
  Opened beginReplacement(const std::string& hostPath) override;
  FileError write(FileHandle handle, std::string_view bytes) override;
  FileError commit(FileHandle handle) override;
  void discard(FileHandle handle) override;
  BlockRead read(FileHandle handle, char* buffer, std::size_t size) override;
  void close(FileHandle handle) override;

 private:
  /// One open file: a file read, or a replacement in the making.
  struct OpenFile {
    int fd = -1;
    bool replacement = false;
    std::string target;     ///< the path that the replacement will take
    std::string directory;  ///< the target's directory
    std::string tempPath;   ///< the replacement's own name; empty while it has none (O_TMPFILE)
  };

  /// The end of a commit once the replacement has its name: the directory synced, the file closed.
  FileError finishCommit(FileHandle handle);
  FileHandle add(OpenFile file);
  OpenFile* find(FileHandle handle);
  void drop(FileHandle handle);

  PosixFileOptions options_;
  std::map<int, OpenFile> files_;
  int nextId_ = 1;
};

}  // namespace platform
