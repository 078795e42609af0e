#include "platform/files_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace platform {

namespace {

std::string joinPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::string directoryOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

/// Looks a name up in a directory: exactly, then without regard to case
/// (the first match in byte order when several differ only in case).
FileError lookUp(const std::string& directory, const std::string& name, std::string& found) {
  struct stat st;
  if (::stat(joinPath(directory, name).c_str(), &st) == 0) {
    found = name;
    return FileError::None;
  }
  if (errno != ENOENT) return fileErrorFromErrno(errno);
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return fileErrorFromErrno(errno);
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(dir)) {
    std::string candidate = entry->d_name;
    if (sameIgnoringCase(candidate, name)) matches.push_back(candidate);
  }
  ::closedir(dir);
  if (matches.empty()) return FileError::NotFound;
  found = *std::min_element(matches.begin(), matches.end());
  return FileError::None;
}

/// A name for a temporary file beside the target, hidden and unlikely to clash.
std::string temporaryName(const std::string& target, unsigned attempt) {
  static unsigned counter = 0;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  unsigned long tag = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 20) ^
                      (++counter * 2654435761u) ^ attempt;
  static const char digits[] = "0123456789abcdef";
  std::string suffix;
  for (int i = 0; i < 8; ++i, tag >>= 4) suffix += digits[tag & 15];
  return joinPath(directoryOf(target), "." + baseNameOf(target) + "." + suffix + ".tmp");
}

constexpr unsigned TEMP_ATTEMPTS = 100;

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

/// Whether a directory entry has the form of a temporary name that temporaryName gives the target.
bool isTemporaryNameOf(const std::string& entry, const std::string& targetBase) {
  const std::string prefix = "." + targetBase + ".";
  const std::string suffix = ".tmp";
  if (entry.size() != prefix.size() + 8 + suffix.size()) return false;
  if (entry.compare(0, prefix.size(), prefix) != 0) return false;
  if (entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                     entry.end() - static_cast<std::ptrdiff_t>(suffix.size()), isHexDigit);
}

/// Removes the temporary files of earlier saves of the target that were killed between
/// naming their finished file and renaming it into place. A save in progress holds an
/// exclusive lock on its file, so only files that nobody holds are removed.
void removeAbandonedTemporaries(const std::string& target) {
  const std::string directory = directoryOf(target);
  const std::string base = baseNameOf(target);
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (isTemporaryNameOf(entry->d_name, base)) names.push_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    const std::string path = joinPath(directory, name);
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat opened, named;
    // The lock is free only when no save holds the file; the name must still be that file.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
      ::unlink(path.c_str());
    ::close(fd);
  }
}

}  // namespace

FileError fileErrorFromErrno(int error) {
  switch (error) {
    case 0: return FileError::None;
    case ENOENT: return FileError::NotFound;
    case ENOTDIR: return FileError::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return FileError::AccessDenied;
    case EROFS: return FileError::ReadOnly;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETXTBSY: return FileError::Locked;
    case EMFILE:
    case ENFILE: return FileError::NoMoreFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FileError::NoSpace;
    case EIO: return FileError::DeviceError;
    default: return FileError::Refused;
  }
}

PosixFileSystem::PosixFileSystem(PosixFileOptions options) : options_(options) {
  // A file size limit must show as a short write ("Disk full"), not kill us.
  std::signal(SIGXFSZ, SIG_IGN);
}

PosixFileSystem::~PosixFileSystem() {
  while (!files_.empty()) {
    FileHandle handle{files_.begin()->first};
    if (files_.begin()->second.replacement) discard(handle); else close(handle);
  }
}

std::string PosixFileSystem::currentDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";  // a vanished directory: keep going relative to it
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

Resolution PosixFileSystem::resolve(bool absolute, const std::vector<std::string>& components) {
  std::string path = absolute ? "/" : currentDirectory();
  for (std::size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    std::string found;
    FileError error = lookUp(path, components[i], found);
    if (error == FileError::NotFound && last) return Resolution{joinPath(path, components[i]), false, FileError::None};
    if (error == FileError::NotFound) error = FileError::PathNotFound;
    if (error != FileError::None) return Resolution{"", false, error};
    path = joinPath(path, found);
    if (!last) {
      struct stat st;
      if (::stat(path.c_str(), &st) != 0) return Resolution{"", false, fileErrorFromErrno(errno)};
      if (!S_ISDIR(st.st_mode)) return Resolution{"", false, FileError::PathNotFound};
    }
  }
  return Resolution{path, true, FileError::None};
}

FileHandle PosixFileSystem::add(OpenFile file) {
  int id = nextId_++;
  files_.emplace(id, std::move(file));
  return FileHandle{id};
}

PosixFileSystem::OpenFile* PosixFileSystem::find(FileHandle handle) {
  auto it = files_.find(handle.id);
  return it == files_.end() ? nullptr : &it->second;
}

void PosixFileSystem::drop(FileHandle handle) { files_.erase(handle.id); }

Opened PosixFileSystem::openForReading(const std::string& hostPath) {
  // O_NONBLOCK so that a FIFO cannot hang the open; it is refused below anyway.
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Opened{{}, fileErrorFromErrno(errno)};
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Opened{{}, FileError::AccessDenied};
  }
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(fd);
    return Opened{{}, FileError::Locked};
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return Opened{add(OpenFile{fd, false, hostPath, "", ""}), FileError::None};
}

Opened PosixFileSystem::beginReplacement(const std::string& hostPath) {
  std::string target = hostPath;
  struct stat st;
  // Through a symbolic link the file that it names is replaced, not the link.
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  bool exists = false;
  mode_t mode = 0;
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return Opened{{}, FileError::AccessDenied};
    // The old file must be writable itself, though it is replaced, not written.
    int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Opened{{}, fileErrorFromErrno(errno)};
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (locked) return Opened{{}, FileError::Locked};
    exists = true;
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return Opened{{}, fileErrorFromErrno(errno)};
  }

  const std::string directory = directoryOf(target);
  removeAbandonedTemporaries(target);
  OpenFile file{-1, true, target, directory, ""};
  if (options_.useTmpFile) {
    file.fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (file.fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
      return Opened{{}, fileErrorFromErrno(errno)};
  }
  for (unsigned attempt = 0; file.fd < 0 && attempt < TEMP_ATTEMPTS; ++attempt) {
    file.tempPath = temporaryName(target, attempt);
    file.fd = ::open(file.tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (file.fd < 0 && errno != EEXIST) return Opened{{}, fileErrorFromErrno(errno)};
  }
  if (file.fd < 0) return Opened{{}, FileError::Refused};
  // Held until the file is in place: a later save tells a live temporary from an abandoned one by it.
  ::flock(file.fd, LOCK_EX | LOCK_NB);
  if (exists) ::fchmod(file.fd, mode);  // keep the old file's permission bits
  return Opened{add(std::move(file)), FileError::None};
}

FileError PosixFileSystem::write(FileHandle handle, std::string_view bytes) {
  OpenFile* file = find(handle);
  if (file == nullptr || !file->replacement) return FileError::Refused;
  while (!bytes.empty()) {
    ssize_t n = ::write(file->fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fileErrorFromErrno(errno);
    if (n == 0) return FileError::NoSpace;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return FileError::None;
}

FileError PosixFileSystem::commit(FileHandle handle) {
  OpenFile* file = find(handle);
  if (file == nullptr || !file->replacement) return FileError::Refused;
  if (::fsync(file->fd) != 0) {
    FileError error = fileErrorFromErrno(errno);
    discard(handle);
    return error;
  }
  if (file->tempPath.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(file->fd);
    // A new file takes its name in one step, so that a kill at any moment leaves nothing stray.
    if (::access(file->target.c_str(), F_OK) != 0 && errno == ENOENT) {
      int rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file->target.c_str(), AT_SYMLINK_FOLLOW);
      if (rc != 0 && errno == ENOENT) rc = ::linkat(file->fd, "", AT_FDCWD, file->target.c_str(), AT_EMPTY_PATH);
      if (rc == 0) return finishCommit(handle);
      if (errno != EEXIST) {
        FileError error = fileErrorFromErrno(errno);
        discard(handle);
        return error;
      }
    }
    // An existing file: give the O_TMPFILE file a name beside it; rename then swaps it in.
    for (unsigned attempt = 0; attempt < TEMP_ATTEMPTS; ++attempt) {
      std::string name = temporaryName(file->target, attempt);
      int rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
      if (rc != 0 && errno == ENOENT) rc = ::linkat(file->fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
      if (rc == 0) {
        file->tempPath = name;
        break;
      }
      if (errno != EEXIST) {
        FileError error = fileErrorFromErrno(errno);
        discard(handle);
        return error;
      }
    }
    if (file->tempPath.empty()) {
      discard(handle);
      return FileError::Refused;
    }
  }
  if (::rename(file->tempPath.c_str(), file->target.c_str()) != 0) {
    FileError error = fileErrorFromErrno(errno);
    discard(handle);
    return error;
  }
  return finishCommit(handle);
}

FileError PosixFileSystem::finishCommit(FileHandle handle) {
  OpenFile* file = find(handle);
  if (file == nullptr) return FileError::Refused;
  ::flock(file->fd, LOCK_UN);  // in place: readers of the file need not wait for the rest
  // The new name must reach the disk too.
  int dir = ::open(file->directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  ::close(file->fd);
  drop(handle);
  return FileError::None;
}

void PosixFileSystem::discard(FileHandle handle) {
  OpenFile* file = find(handle);
  if (file == nullptr) return;
  ::close(file->fd);
  if (file->replacement && !file->tempPath.empty()) ::unlink(file->tempPath.c_str());
  drop(handle);
}

BlockRead PosixFileSystem::read(FileHandle handle, char* buffer, std::size_t size) {
  OpenFile* file = find(handle);
  if (file == nullptr || file->replacement) return BlockRead{0, FileError::Refused};
  for (;;) {
    ssize_t n = ::read(file->fd, buffer, size);
    if (n >= 0) return BlockRead{static_cast<std::size_t>(n), FileError::None};
    if (errno != EINTR) return BlockRead{0, fileErrorFromErrno(errno)};
  }
}

void PosixFileSystem::close(FileHandle handle) {
  OpenFile* file = find(handle);
  if (file == nullptr || file->replacement) return;
  ::close(file->fd);
  drop(handle);
}

}  // namespace platform
