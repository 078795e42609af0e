#pragma once
// The companion's look at paths and directories: what a path is, and the
// names of a directory's regular files.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

/// What a path names, following symbolic links.
enum class PathKind { Missing, Directory, Stream, Other };

/// What the path names; Missing also when it cannot be looked at.
PathKind pathKind(const std::string& path);

/// Which file a path leads to (after its links), and the directory that holds it.
struct FileIdentity {
  unsigned long device = 0;
  unsigned long inode = 0;
  unsigned long folderDevice = 0;  ///< the directory that holds the file itself, not a link to it
  unsigned long folderInode = 0;
  bool hiddenName = false;  ///< the file's own name begins with "."
  bool sameFileAs(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
  /// Whether the file is one of the directory's own entries (other is the directory).
  bool inFolder(const FileIdentity& other) const {
    return folderDevice == other.device && folderInode == other.inode;
  }
};

/// The local date (YYYY-MM-DD) of the last change of the file the path leads
/// to; empty when there is none.
std::string modifiedDate(const std::string& path);

/// The size of the regular file the path leads to; empty for anything else
/// (a pipe, a device, a directory) and when there is none.
std::optional<unsigned long long> regularFileSize(const std::string& path);

/// The identity of the file the path leads to; empty when there is none.
std::optional<FileIdentity> identityOf(const std::string& path);
/// The identity of an open descriptor's file (its folder unknown).
std::optional<FileIdentity> identityOfDescriptor(int fd);

/// Where a seek counts from.
enum class SeekFrom { Start, Current, End };

/// A file opened in a directory, read from where it stands; closed at its end.
class EntryFile {
 public:
  EntryFile() = default;
  /// stopSignal as PosixFileOptions has it: checked before every read.
  EntryFile(int fd, int (*stopSignal)()) : fd_(fd), stopSignal_(stopSignal) {}
  EntryFile(EntryFile&& other) noexcept : fd_(other.fd_), stopSignal_(other.stopSignal_) { other.fd_ = -1; }
  EntryFile& operator=(EntryFile&& other) noexcept;
  EntryFile(const EntryFile&) = delete;
  EntryFile& operator=(const EntryFile&) = delete;
  ~EntryFile();

  bool isOpen() const { return fd_ >= 0; }
  /// Up to size bytes; none at the end; Interrupted once a stop signal came.
  BlockRead read(char* buffer, std::size_t size);
  /// Moves to offset counted from from; the new position, or -1.
  long long seek(long long offset, SeekFrom from);

 private:
  int fd_ = -1;
  int (*stopSignal_)() = nullptr;
};

/// A regular file of a directory as opened, or why not.
struct EntryOpened {
  EntryFile file;
  FileError error = FileError::None;
  bool leadsOutside = false;  ///< a symbolic link whose target lies outside the directory: not followed
};

/// Opens a file by its path for reading (following its links), the stop
/// check as EntryFile has it; a directory or device is AccessDenied.
EntryOpened openFileForReading(const std::string& path, int (*stopSignal)());

/// A directory held open, so that its files are opened below it.
class OpenDirectory {
 public:
  /// stopSignal: given to every file opened (null: reads are not interrupted).
  explicit OpenDirectory(const std::string& path, int (*stopSignal)() = nullptr);
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;
  ~OpenDirectory();

  /// Why the directory could not be opened; None when it was.
  FileError error() const { return error_; }
  /// Opens the named regular file for reading (a file being saved by scl90 is
  /// Locked). A symbolic link is followed only while it stays within the
  /// directory, unless followOutside; one that leads out is leadsOutside.
  EntryOpened open(const std::string& name, bool followOutside) const;

 private:
  int fd_ = -1;
  std::string path_;
  int (*stopSignal_)() = nullptr;
  FileError error_ = FileError::None;
};

/// Calls regularFile with the name of each regular file of the directory (a
/// symbolic link counts as what it leads to), in the directory's own order,
/// hidden names (a leading ".") left out. The error of the directory's opening or
/// reading; None when every entry was seen. stopSignal, when given, is checked
/// between entries: Interrupted once a stop signal came.
FileError forEachRegularFile(const std::string& directory, const std::function<void(std::string_view)>& regularFile,
                             int (*stopSignal)() = nullptr);

/// forEachRegularFile of the hidden names only (a leading ".", "." and ".." aside).
FileError forEachHiddenRegularFile(const std::string& directory, const std::function<void(std::string_view)>& hiddenFile,
                                   int (*stopSignal)() = nullptr);

}  // namespace platform
