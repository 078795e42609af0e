#pragma once
// The file services that the text files need: finding a file by its
// upper-case name below the working directory, reading it in blocks, and
// replacing a file whole through a new file that only a commit puts in the old
// one's place.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Why the host refused a file operation; None when it did not.
enum class FileError {
  None,
  NotFound,      ///< the file itself does not exist
  PathNotFound,  ///< a directory of the path does not exist or is not a directory
  AccessDenied,  ///< no permission, or a directory or device given as a file
  Locked,        ///< a lock held by another program, or a running program's file
  ReadOnly,      ///< the file system is mounted read-only
  NoMoreFiles,   ///< no further file can be opened
  NoSpace,       ///< the disk, the quota or the file size limit is exhausted
  DeviceError,   ///< the disk reported an input or output fault
  Refused,       ///< any other refusal
  Interrupted,   ///< a signal that asks the program to stop came before a read
  WorkingDirectoryGone,  ///< the working directory was removed (and not made again)
};

/// An open file of a FileSystem; valid only between its opening and its end.
struct FileHandle {
  int id = -1;  ///< the file system's own number for it
};

/// Where a found path leads, as the file system that found it holds it (for
/// the POSIX one: the directory, open, and the entry's name in it).
struct Place {
  virtual ~Place() = default;
};

/// Where a typed path leads: the file's path below the working directory, found
/// component by component, and the place that the opening that follows uses
/// without looking the path up again.
struct Resolution {
  std::string hostPath;   ///< "/"-separated host names below the working directory ("." for itself); empty on error
  bool exists = false;    ///< whether the last component names an existing entry
  FileError error = FileError::None;
  std::shared_ptr<const Place> place;  ///< the file system's own hold on it; may be empty
};

/// A file opened for reading or for replacement.
struct Opened {
  FileHandle handle;
  FileError error = FileError::None;
};

/// Bytes read from a file: none at its end.
struct BlockRead {
  std::size_t count = 0;
  FileError error = FileError::None;
  int signal = 0;  ///< Interrupted: the signal that asked to stop
};

/// The minimum that a reader of files needs: open a file by its host path,
/// read it in blocks, close it.
class FileReader {
 public:
  virtual ~FileReader() = default;

  /// Opens an existing regular file for reading from its first byte: the host
  /// path as given, wherever it lies.
  virtual Opened openForReading(const std::string& hostPath) = 0;

  /// Reads up to size bytes of a file opened for reading; none at its end.
  virtual BlockRead read(FileHandle handle, char* buffer, std::size_t size) = 0;

  /// Closes a file opened for reading.
  virtual void close(FileHandle handle) = 0;
};

/// The host's files, as the text files use them: found below the working
/// directory, read, and replaced whole.
class FileSystem : public FileReader {
 public:
  /// Finds a typed path below the working directory, which is its root whether
  /// the path was typed absolute or not: each component is looked up exactly
  /// and, when that finds nothing, without regard to case. A last component
  /// that matches nothing keeps its name. Symbolic links are followed only as
  /// long as they stay below the working directory; one that leads out is
  /// AccessDenied.
  virtual Resolution resolve(bool absolute, const std::vector<std::string>& components) = 0;

  /// Opens for reading the existing regular file that resolve found, without
  /// leaving the working directory on the way.
  virtual Opened openFoundForReading(const Resolution& found) { return openForReading(found.hostPath); }

  /// Starts a new file that will replace the file that resolve found (or
  /// become it) at commit, without leaving the working directory; refuses a
  /// file that exists but may not be written.
  virtual Opened beginReplacement(const Resolution& found) = 0;

  /// Writes all of the bytes to a replacement, or reports why it could not.
  virtual FileError write(FileHandle handle, std::string_view bytes) = 0;

  /// Flushes a replacement to disk and puts it in place; the handle ends,
  /// and on an error nothing of the replacement is left behind.
  virtual FileError commit(FileHandle handle) = 0;

  /// Drops a replacement that was not committed; the old file stays as it was.
  virtual void discard(FileHandle handle) = 0;
};

}  // namespace platform
