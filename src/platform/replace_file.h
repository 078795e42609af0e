#pragma once
// A file written whole or not at all: the bytes go to a new file in the
// target's directory, which is flushed to disk and only then put in the
// target's place, so that a failure or a kill at any moment leaves the old
// file or the new one, whole. The one way in which every program of the
// system replaces a file.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

/// How a new file is made.
struct ReplaceOptions {
  /// Make the new file without a name (O_TMPFILE) where the file system
  /// supports it; when off (or unsupported) it is made under a hidden name.
  bool useTmpFile = true;
  /// The permission bits of a file that did not exist (less the umask); a
  /// replaced file keeps the old one's.
  mode_t newFileMode = 0666;
};

/// Where a save of this program holds a lock on its file while it is not yet
/// in place: an open-file-description lock on this one byte, far past any data.
inline constexpr off_t SAVE_LOCK_OFFSET = 0x5c190000;

/// The hidden name that a new file beside target tries first,
/// ".NAME.scl90.tmp", NAME cut to its first 32 bytes so that a target of any
/// length gets a name that the host allows. Where that name is taken by
/// anything but a leftover of this program, a random one is made instead.
std::string temporaryNameOf(std::string_view target);

/// One file in the making that will take the place of an entry of a
/// directory. Discarded unless committed. The directory descriptor is the
/// caller's and must stay open until commit or discard.
///
/// What is safe about it: nothing is followed or opened by a name that
/// someone else could have planted. The new file is made without a name or
/// under a name created exclusively (never through a link); a file under the
/// first hidden name is removed only when it is a leftover of a killed save
/// (a regular file of this user with one link that no save in progress holds
/// locked); anything else there is left alone and a random name is used.
class FileReplacement {
 public:
  FileReplacement() = default;
  explicit FileReplacement(ReplaceOptions options) : options_(options) {}
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() { discard(); }

  /// Starts the new file that will replace name in directory, or become it.
  /// name is one entry, never followed: a link, a directory or a device there
  /// is AccessDenied, as is a file that may not be written; another
  /// program's exclusive lock on the file is Locked.
  FileError begin(int directory, std::string_view name);

  /// Appends all of the bytes to the new file.
  FileError write(std::string_view bytes);

  /// Flushes the new file to disk, gives it the old file's owner, group and
  /// permission bits (as far as the host allows), puts it in place and syncs
  /// the directory. On an error nothing of the new file is left.
  FileError commit();

  /// Drops the new file; the old one stays as it was. Safe to call twice.
  void discard();

  /// The hidden name under which the new file stands now; empty while it has none.
  const std::string& temporaryName() const { return temporary_; }

 private:
  FileError nameFile();
  FileError finish();

  // The bytes written and, of them, the ones already sent on their way to the disk.
  static constexpr off_t WRITE_OUT_STEP = off_t{1} << 20;
  off_t written_ = 0;
  off_t startedOut_ = 0;

  ReplaceOptions options_;
  int fd_ = -1;
  int directory_ = -1;
  std::string target_;
  std::string temporary_;  // empty while the file has no name
  bool targetExisted_ = false;
  uid_t oldOwner_ = 0;
  gid_t oldGroup_ = 0;
  mode_t oldMode_ = 0;
};

/// A directory, opened, and the name of an entry in it.
struct PathPlace {
  int directory = -1;  ///< owned: closed with the place
  std::string name;

  PathPlace() = default;
  PathPlace(const PathPlace&) = delete;
  PathPlace& operator=(const PathPlace&) = delete;
  ~PathPlace();
};

/// Where a host path leads once the symbolic links of its last entry are
/// followed (40 at most): the directory of the file that it names or will
/// name. For a file that the user named on a command line, wherever it is.
FileError placeOfPath(const std::string& path, PathPlace& place);

/// Whether a path leads (through its links) to a file that is written where it
/// stands rather than replaced: one that exists and is neither a regular file
/// nor a directory (a device such as /dev/null, a FIFO, a socket, a terminal).
bool writtenInPlace(const std::string& path);

/// A file written where it stands, as opened for writing: neither created
/// nor truncated; closed with it.
class InPlaceFile {
 public:
  InPlaceFile() = default;
  InPlaceFile(const InPlaceFile&) = delete;
  InPlaceFile& operator=(const InPlaceFile&) = delete;
  ~InPlaceFile();
  /// Opens the file (a FIFO waits for its reader, as a shell's redirection
  /// does, until stopSignal, when given, tells of a stop: Interrupted).
  FileError open(const std::string& path, int (*stopSignal)() = nullptr);
  /// Writes all of the bytes; false with errno when the file refuses them.
  bool write(std::string_view bytes);
  /// Whether the file is a terminal.
  bool isTerminal() const;

 private:
  int fd_ = -1;
};

}  // namespace platform
