#include <cerrno>

#include <climits>
#include <cstdlib>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/directory.h"
#include "platform/files_posix.h"

namespace platform {

namespace {

constexpr int READ_FLAGS = O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;  // no FIFO can hang the open

std::string realPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string resolved(real);
  std::free(real);
  return resolved;
}

// Opens a path below the directory; resolve holds the RESOLVE_ flags of openat2.
// -1 with errno; ENOSYS where the kernel has no openat2.
int openBelow(int directory, const std::string& path, unsigned long long resolve) {
  open_how how{};
  how.flags = READ_FLAGS;
  how.resolve = resolve;
  return static_cast<int>(::syscall(SYS_openat2, directory, path.c_str(), &how, sizeof how));
}

// Takes an opened descriptor as the entry's file when it is a regular file;
// anything else (a FIFO, a device) is refused and closed.
bool keepRegularFile(EntryOpened& opened, int fd, int (*stopSignal)()) {
  opened.file = EntryFile(fd, stopSignal);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    opened.file = EntryFile();
    opened.error = FileError::AccessDenied;
    return false;
  }
  return true;
}

// Reads that wait from now on: the file was opened without waiting (READ_FLAGS).
void readWaiting(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); }

}  // namespace

EntryFile& EntryFile::operator=(EntryFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    stopSignal_ = other.stopSignal_;
    other.fd_ = -1;
  }
  return *this;
}

EntryFile::~EntryFile() {
  if (fd_ >= 0) ::close(fd_);
}

BlockRead EntryFile::read(char* buffer, std::size_t size) {
  if (fd_ < 0) return {0, FileError::Refused};
  if (stopSignal_ != nullptr)
    if (const int signal = stopSignal_(); signal != 0) return {0, FileError::Interrupted, signal};
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return {static_cast<std::size_t>(n), FileError::None};
    if (errno != EINTR) return {0, fileErrorFromErrno(errno)};
  }
}

long long EntryFile::seek(long long offset, SeekFrom from) {
  if (fd_ < 0) return -1;
  const int whence = from == SeekFrom::Start ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
  return static_cast<long long>(::lseek(fd_, static_cast<off_t>(offset), whence));
}

EntryOpened openFileForReading(const std::string& path, int (*stopSignal)()) {
  EntryOpened opened;
  const int fd = ::open(path.c_str(), READ_FLAGS);
  if (fd < 0) {
    opened.error = fileErrorFromErrno(errno);
    return opened;
  }
  if (keepRegularFile(opened, fd, stopSignal)) readWaiting(fd);
  return opened;
}

OpenDirectory::OpenDirectory(const std::string& path, int (*stopSignal)()) : path_(path), stopSignal_(stopSignal) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) error_ = fileErrorFromErrno(errno);
}

OpenDirectory::~OpenDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

EntryOpened OpenDirectory::open(const std::string& name, bool followOutside) const {
  EntryOpened opened;
  if (fd_ < 0) {
    opened.error = error_;
    return opened;
  }
  int fd = -1;
  if (followOutside) {
    fd = ::openat(fd_, name.c_str(), READ_FLAGS);
  } else {
    // The kernel keeps every step of the resolution below the directory.
    fd = openBelow(fd_, name, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
    if (fd < 0 && (errno == EXDEV || errno == ENOSYS)) {
      // Refused (a link by an absolute path is, even to a file of the directory), or no
      // openat2: where the links lead, and that file opened without links on the way.
      const bool kernelHasIt = errno == EXDEV;
      const std::string top = realPath(path_);
      const std::string target = realPath(path_ + "/" + name);
      if (top.empty() || target.size() <= top.size() + 1 || target.compare(0, top.size(), top) != 0 ||
          (top != "/" && target[top.size()] != '/')) {
        opened.leadsOutside = true;
        return opened;
      }
      const std::string inside = target.substr(top == "/" ? 1 : top.size() + 1);
      fd = kernelHasIt ? openBelow(fd_, inside, RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS)
                       : ::openat(fd_, inside.c_str(), READ_FLAGS | O_NOFOLLOW);
    }
  }
  if (fd < 0) {
    opened.error = errno == ELOOP ? FileError::AccessDenied : fileErrorFromErrno(errno);
    return opened;
  }
  if (!keepRegularFile(opened, fd, stopSignal_)) return opened;
  // A file that scl90 is saving holds its lock.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    opened.file = EntryFile();
    opened.error = FileError::Locked;
    return opened;
  }
  readWaiting(fd);
  return opened;
}

PathKind pathKind(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return PathKind::Missing;
  if (S_ISDIR(st.st_mode)) return PathKind::Directory;
  return S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode) ? PathKind::Stream
                                                                                                     : PathKind::Other;
}

std::string modifiedDate(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  struct tm local {};
  if (::localtime_r(&st.st_mtime, &local) == nullptr) return {};
  char text[16];
  return std::strftime(text, sizeof text, "%Y-%m-%d", &local) == 10 ? std::string(text) : std::string();
}

std::optional<FileIdentity> identityOfDescriptor(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino, 0, 0, false};
}

std::optional<unsigned long long> regularFileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<unsigned long long>(st.st_size);
}

std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  FileIdentity identity{st.st_dev, st.st_ino, 0, 0, false};
  // The folder of the file itself: the path with its links taken out.
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return identity;
  const std::string resolved(real);
  std::free(real);
  const std::size_t slash = resolved.find_last_of('/');
  const std::string folder = slash == 0 || slash == std::string::npos ? "/" : resolved.substr(0, slash);
  identity.hiddenName = slash != std::string::npos && resolved.size() > slash + 1 && resolved[slash + 1] == '.';
  if (::stat(folder.c_str(), &st) == 0) {
    identity.folderDevice = st.st_dev;
    identity.folderInode = st.st_ino;
  }
  return identity;
}

namespace {

// The regular files of a directory whose names are hidden (a leading ".") or not.
FileError forEachEntry(const std::string& directory, const std::function<void(std::string_view)>& regularFile,
                       int (*stopSignal)(), bool hidden) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return fileErrorFromErrno(errno);
  const int dirFd = ::dirfd(dir);
  FileError error = FileError::None;
  for (;;) {
    // A check per entry costs a load; the directory's reading may be long.
    if (stopSignal != nullptr && stopSignal() != 0) {
      error = FileError::Interrupted;
      break;
    }
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) error = fileErrorFromErrno(errno);
      break;
    }
    if ((entry->d_name[0] == '.') != hidden) continue;
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st;
      regular = ::fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) regularFile(entry->d_name);
  }
  ::closedir(dir);
  return error;
}

}  // namespace

FileError forEachRegularFile(const std::string& directory, const std::function<void(std::string_view)>& regularFile,
                             int (*stopSignal)()) {
  return forEachEntry(directory, regularFile, stopSignal, false);
}

FileError forEachHiddenRegularFile(const std::string& directory, const std::function<void(std::string_view)>& hiddenFile,
                                   int (*stopSignal)()) {
  return forEachEntry(directory, hiddenFile, stopSignal, true);
}

}  // namespace platform
