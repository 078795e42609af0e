#pragma once
// The file services on a POSIX host. Every name that the program is given is
// looked up, opened, created, renamed and removed relative to a descriptor of
// the working directory, one component at a time, so that nothing outside it
// is ever touched.

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_error_posix.h"
#include "platform/files.h"
#include "platform/name_index_posix.h"
#include "platform/replace_file.h"

namespace platform {

/// How files are read and replaced.
struct PosixFileOptions {
  /// Make a replacement with O_TMPFILE where the file system supports it; when
  /// off (or unsupported) the file is made under a hidden name.
  bool useTmpFile = true;
  /// The signal that asks the program to stop, 0 when none came: checked
  /// before every block read, so that a read of a file of any size ends at
  /// once (FileError::Interrupted). Null: reads are not interrupted.
  int (*stopSignal)() = nullptr;
};

/// Where a path below the working directory leads (files_posix.cpp).
struct FoundPlace;

/// FileSystem on POSIX calls. Ignores SIGXFSZ from its construction on, so that
/// a file size limit shows as a failed write rather than ending the process.
/// The working directory is the one current at its construction.
class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(PosixFileOptions options = {});
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  Resolution resolve(bool absolute, const std::vector<std::string>& components) override;
  Opened openForReading(const std::string& hostPath) override;
  Opened openFoundForReading(const Resolution& found) override;
  Opened beginReplacement(const Resolution& found) override;
  FileError write(FileHandle handle, std::string_view bytes) override;
  FileError commit(FileHandle handle) override;
  void discard(FileHandle handle) override;
  BlockRead read(FileHandle handle, char* buffer, std::size_t size) override;
  void close(FileHandle handle) override;

 private:
  /// One open file: a file read, or a replacement in the making.
  struct OpenFile {
    int fd = -1;  ///< a file read
    std::unique_ptr<FileReplacement> replacement;
    std::shared_ptr<const FoundPlace> place;  ///< replacement: the target's directory and name
  };

  static OpenFile readFile(int fd) {
    OpenFile file;
    file.fd = fd;
    return file;
  }
  FileHandle add(OpenFile file);
  OpenFile* find(FileHandle handle);
  void drop(FileHandle handle);

  /// Whether the working directory was removed; one made again under its path takes its place.
  bool workingDirectoryGone();
  /// Where a resolution leads: its own place, or (one that another file system
  /// made) its host path walked again.
  FileError placeOf(const Resolution& found, std::shared_ptr<const FoundPlace>& place);

  PosixFileOptions options_;
  int root_ = -1;  ///< the working directory
  std::string rootPath_;  ///< its path at the start
  std::vector<int> formerRoots_;  ///< working directories removed, kept open for the places that name them
  DirectoryIndex index_;
  std::map<int, OpenFile> files_;
  int nextId_ = 1;
};

}  // namespace platform
