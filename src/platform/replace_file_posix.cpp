#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <vector>

#include "platform/byte_sink.h"
#include "platform/files_posix.h"

namespace platform {

namespace {

/// The most attempts at giving a new file a hidden name.
constexpr unsigned NAME_ATTEMPTS = 100;
/// How much of the target's name a hidden name repeats.
constexpr std::size_t NAME_PREFIX = 32;
/// The most symbolic links that one path may pass through (the kernel's own limit).
constexpr int LINK_LIMIT = 40;

/// Takes the lock that marks a file of a save in progress; false while another open file holds it.
bool saveLock(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = SAVE_LOCK_OFFSET;
  lock.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

/// Whether a name in a directory is still the file open on fd (the name not followed).
bool sameEntry(int directory, const std::string& name, int fd) {
  struct stat named, opened;
  return ::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &opened) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

/// Gives a file without a name one in the directory; errno tells why not.
bool linkDescriptor(int fd, int directory, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  return ::linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH) == 0;  // no /proc
}

/// A hidden name that nobody can guess: the first one's form with 64 random bits in it.
std::string randomTemporaryName(std::string_view target) {
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    static std::uint64_t counter = 0;
    bits = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<std::uint64_t>(::getpid()) << 32) ^ (++counter * 0x9e3779b97f4a7c15ull);
  }
  static const char HEX[] = "0123456789abcdef";
  std::string hex(16, '0');
  for (char& c : hex) {
    c = HEX[bits & 15];
    bits >>= 4;
  }
  return "." + std::string(target.substr(0, NAME_PREFIX)) + "." + hex + ".scl90.tmp";
}

/// Removes the file under a hidden name when it is a leftover of a killed save of this user:
/// a regular file with one link that no save in progress holds. True when the name is free now.
bool removeLeftover(int directory, const std::string& name) {
  struct stat named {};
  if (::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISREG(named.st_mode) || named.st_nlink != 1 || named.st_uid != ::geteuid()) return false;
  // Opened for writing, so that the save's own lock can be taken on it: that keeps a save in
  // progress and any other save clearing the same file away while this one does.
  const int fd = ::openat(directory, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool removed = saveLock(fd) && sameEntry(directory, name, fd) && ::unlinkat(directory, name.c_str(), 0) == 0;
  ::close(fd);
  return removed;
}

/// Gives a new file the owner, group and permission bits of the file it replaces, as far as
/// the host allows: a user who may not give a file away keeps it (and the group, when not a
/// member of the old one); the permission bits are kept whatever the owner.
void keepOwnerAndMode(int fd, uid_t owner, gid_t group, mode_t mode) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return;
  bool chmodNeeded = (now.st_mode & 07777) != mode;
  if (now.st_uid != owner || now.st_gid != group) {
    if (::fchown(fd, owner, group) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), group);
    chmodNeeded = true;  // a change of owner takes the set-user and set-group bits away
  }
  if (chmodNeeded) (void)::fchmod(fd, mode);
}

void syncDirectory(int directory) {
  if (::fsync(directory) == 0 || errno != EBADF) return;
  // A directory opened for search only (O_PATH) cannot be synced itself.
  const int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string temporaryNameOf(std::string_view target) {
  return "." + std::string(target.substr(0, NAME_PREFIX)) + ".scl90.tmp";
}

FileError FileReplacement::begin(int directory, std::string_view name) {
  discard();
  written_ = startedOut_ = 0;
  // A file size limit must show as a failed write, not end the process.
  std::signal(SIGXFSZ, SIG_IGN);
  if (name.empty() || name.find('/') != std::string_view::npos) return FileError::AccessDenied;
  directory_ = directory;
  target_ = std::string(name);
  targetExisted_ = false;
  struct stat old {};
  if (::fstatat(directory, target_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(old.st_mode)) return FileError::AccessDenied;
    // The old file must be writable itself, though it is replaced, not written. Another
    // program's exclusive lock on it refuses the save; this program never holds one (its
    // loads and these probes take shared locks), so two saves never refuse each other here.
    const int fd = ::openat(directory, target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ELOOP ? FileError::AccessDenied : fileErrorFromErrno(errno);
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (locked) return FileError::Locked;
    targetExisted_ = true;
    oldOwner_ = old.st_uid;
    oldGroup_ = old.st_gid;
    oldMode_ = old.st_mode & 07777;
  } else if (errno == ENOTDIR) {
    return FileError::PathNotFound;
  } else if (errno != ENOENT) {
    return fileErrorFromErrno(errno);
  } else {
    // A finished file that a killed save of this name left, beside a file that has gone since,
    // goes first. (Beside an existing file the commit meets it and removes it.)
    removeLeftover(directory, temporaryNameOf(target_));
  }
  if (options_.useTmpFile) {
    // Without a name until the commit: a kill before it leaves nothing at all. Only its
    // owner can reach it meanwhile, so it may have the bits that the umask gives a new file.
    fd_ = ::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, targetExisted_ ? 0600 : options_.newFileMode);
    if (fd_ >= 0) return FileError::None;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fileErrorFromErrno(errno);
  }
  return nameFile();
}

FileError FileReplacement::nameFile() {
  const bool unnamed = fd_ >= 0;
  // A file without a name takes the lock before anyone can see it.
  if (unnamed) saveLock(fd_);
  std::string name = temporaryNameOf(target_);
  bool first = true;
  for (unsigned attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
    if (unnamed) {
      if (linkDescriptor(fd_, directory_, name)) {
        temporary_ = name;
        return FileError::None;
      }
    } else {
      // A replacement's data is readable by its owner alone until the commit gives it the old
      // file's bits.
      const int fd = ::openat(directory_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                              targetExisted_ ? 0600 : options_.newFileMode);
      if (fd >= 0) {
        saveLock(fd);
        // Another save's clean-up may have taken the file away before it was locked.
        if (sameEntry(directory_, name, fd)) {
          fd_ = fd;
          temporary_ = name;
          return FileError::None;
        }
        ::close(fd);
        name = randomTemporaryName(target_);
        continue;
      }
    }
    if (errno != EEXIST) return fileErrorFromErrno(errno);
    // The first name is taken: by a leftover of a killed save, which goes, or by anything
    // else (a save in progress, someone's file or link), which stays; then a random name.
    if (first && removeLeftover(directory_, name)) {
      first = false;
      continue;
    }
    first = false;
    name = randomTemporaryName(target_);
  }
  return FileError::Refused;
}

FileError FileReplacement::write(std::string_view bytes) {
  if (fd_ < 0) return FileError::Refused;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fileErrorFromErrno(errno);
    if (n == 0) return FileError::NoSpace;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    written_ += n;
  }
#if defined(SYNC_FILE_RANGE_WRITE)
  // A large file's bytes start on their way to the disk while more are made,
  // so that commit's flush waits for the last of them only. Any fault of the
  // writing out is fsync's to report.
  if (written_ - startedOut_ >= WRITE_OUT_STEP) {
    ::sync_file_range(fd_, startedOut_, written_ - startedOut_, SYNC_FILE_RANGE_WRITE);
    startedOut_ = written_;
  }
#endif
  return FileError::None;
}

FileError FileReplacement::commit() {
  if (fd_ < 0) return FileError::Refused;
  auto fail = [&](FileError error) {
    discard();
    return error;
  };
  if (::fsync(fd_) != 0) return fail(fileErrorFromErrno(errno));
  if (temporary_.empty()) {
    // A new file takes its name in one step, so that a kill at any moment leaves nothing stray.
    if (!targetExisted_) {
      if (linkDescriptor(fd_, directory_, target_)) return finish();
      if (errno != EEXIST) return fail(fileErrorFromErrno(errno));
    }
    // Linux cannot put a file without a name in place of another: it gets a hidden one first.
    if (const FileError error = nameFile(); error != FileError::None) return fail(error);
  }
  if (targetExisted_) keepOwnerAndMode(fd_, oldOwner_, oldGroup_, oldMode_);
  if (::renameat(directory_, temporary_.c_str(), directory_, target_.c_str()) != 0)
    return fail(fileErrorFromErrno(errno));
  temporary_.clear();
  return finish();
}

FileError FileReplacement::finish() {
  syncDirectory(directory_);  // the new name must reach the disk too
  ::close(fd_);
  fd_ = -1;
  return FileError::None;
}

void FileReplacement::discard() {
  if (fd_ < 0) return;
  if (!temporary_.empty() && sameEntry(directory_, temporary_, fd_)) ::unlinkat(directory_, temporary_.c_str(), 0);
  ::close(fd_);
  fd_ = -1;
  temporary_.clear();
}

PathPlace::~PathPlace() {
  if (directory >= 0) ::close(directory);
}

FileError placeOfPath(const std::string& path, PathPlace& place) {
  std::string current = path;
  std::string folder, name;
  for (int links = 0;; ++links) {
    const std::size_t slash = current.find_last_of('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : current.substr(0, slash));
    name = slash == std::string::npos ? current : current.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return FileError::AccessDenied;
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (links == LINK_LIMIT) return FileError::Refused;
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return FileError::Refused;
    const std::string text(target.data(), static_cast<std::size_t>(n));
    current = text.front() == '/' || slash == std::string::npos ? text : folder + "/" + text;
  }
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return (errno == ENOENT || errno == ENOTDIR) ? FileError::PathNotFound : fileErrorFromErrno(errno);
  if (place.directory >= 0) ::close(place.directory);
  place.directory = fd;
  place.name = name;
  return FileError::None;
}

bool writtenInPlace(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

InPlaceFile::~InPlaceFile() {
  if (fd_ >= 0) ::close(fd_);
}

FileError InPlaceFile::open(const std::string& path, int (*stopSignal)()) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == EINTR && stopSignal != nullptr && stopSignal() != 0) return FileError::Interrupted;
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fileErrorFromErrno(errno);
  fd_ = fd;
  return FileError::None;
}

bool InPlaceFile::write(std::string_view bytes) { return writeAll(fd_, bytes); }

bool InPlaceFile::isTerminal() const { return fd_ >= 0 && ::isatty(fd_) == 1; }

}  // namespace platform
