#include "platform/files_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <deque>

namespace platform {

namespace {

/// The most symbolic links that one path may pass through (the kernel's own limit).
constexpr int LINK_LIMIT = 40;

bool hasLetter(const std::string& name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

bool readLink(int directory, const std::string& name, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = ::readlinkat(directory, name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    if (buffer.size() >= 65536) return false;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

/// Where a path below the working directory leads: the directory that holds its last entry,
/// the entry's name there and, when it exists, its status. Owns the directory unless it is the root.
struct FoundPlace final : Place {
  int directory = -1;
  bool ownsDirectory = false;
  std::string name;
  bool exists = false;
  struct stat status {};
  std::string found;  ///< the typed components as found, joined by "/"

  FoundPlace() = default;
  FoundPlace(const FoundPlace&) = delete;
  FoundPlace& operator=(const FoundPlace&) = delete;
  ~FoundPlace() override {
    if (ownsDirectory) ::close(directory);
  }
};

namespace {

/// Follows a path from the working directory one component at a time, never following a
/// name with the host's own resolution: each directory is opened with O_NOFOLLOW relative
/// to the one before, and a symbolic link is read and its text walked in its place. So a
/// link that stays below the working directory is followed, and one that leads out (an
/// absolute one, or one with more ".." than the depth it stands at) is refused: AccessDenied.
/// Typed components that match nothing exactly are looked up without regard to case.
FileError walk(int root, DirectoryIndex& index, const std::vector<std::string>& components, bool foldCase,
               FoundPlace& place) {
  if (root < 0) return FileError::PathNotFound;
  struct Part {
    std::string name;
    bool typed;
  };
  std::deque<Part> parts;
  for (const std::string& c : components) parts.push_back(Part{c, true});
  std::vector<int> chain;  // the directories below the root, each opened from the one before
  struct Closer {
    std::vector<int>& fds;
    ~Closer() {
      for (int fd : fds) ::close(fd);
    }
  } closer{chain};
  auto top = [&] { return chain.empty() ? root : chain.back(); };
  auto settle = [&](std::string name, bool exists, const struct stat& status) {
    place.name = std::move(name);
    place.exists = exists;
    place.status = status;
    if (chain.empty()) {
      place.directory = root;
    } else {
      place.directory = chain.back();
      place.ownsDirectory = true;
      chain.pop_back();
    }
    return FileError::None;
  };

  int links = 0;
  while (!parts.empty()) {
    Part part = std::move(parts.front());
    parts.pop_front();
    const bool last = parts.empty();
    if (part.name.empty() || part.name == ".") continue;
    if (part.name == "..") {
      if (chain.empty()) return FileError::AccessDenied;  // above the working directory
      ::close(chain.back());
      chain.pop_back();
      continue;
    }
    const int at = top();
    std::string name = part.name;
    struct stat status {};
    int rc = ::fstatat(at, name.c_str(), &status, AT_SYMLINK_NOFOLLOW);
    if (rc != 0 && errno == ENOENT && part.typed && foldCase && hasLetter(name)) {
      std::string other;
      FileError error = index.find(at, name, other);
      if (error != FileError::None) return error;
      if (!other.empty()) {
        name = other;
        rc = ::fstatat(at, name.c_str(), &status, AT_SYMLINK_NOFOLLOW);
      } else {
        errno = ENOENT;
      }
    }
    if (part.typed) place.found += (place.found.empty() ? "" : "/") + name;
    if (rc != 0) {
      if (errno == ENOENT && last) return settle(name, false, status);
      return errno == ENOENT ? FileError::PathNotFound : fileErrorFromErrno(errno);
    }
    if (S_ISLNK(status.st_mode)) {
      std::string target;
      if (++links > LINK_LIMIT || !readLink(at, name, target) || target.empty() || target.front() == '/')
        return FileError::AccessDenied;
      // The link's own components take its place; they are host names, matched exactly.
      std::vector<std::string> pieces = splitPath(target);
      for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) parts.push_front(Part{*it, false});
      continue;
    }
    if (last) return settle(name, true, status);
    if (!S_ISDIR(status.st_mode)) return FileError::PathNotFound;
    int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return (errno == ELOOP || errno == ENOTDIR) ? FileError::AccessDenied : fileErrorFromErrno(errno);
    chain.push_back(fd);
  }
  // The path ends at a directory: the working directory itself, or one that a link named.
  struct stat status {};
  if (::fstat(top(), &status) != 0) return fileErrorFromErrno(errno);
  return settle(".", true, status);
}

}  // namespace

// ---- the file system ----

PosixFileSystem::PosixFileSystem(PosixFileOptions options) : options_(options) {
  // A file size limit must show as a short write ("Disk full"), not kill us.
  std::signal(SIGXFSZ, SIG_IGN);
  root_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_ < 0) root_ = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);  // searchable, not readable
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr && errno == ERANGE) buffer.resize(buffer.size() * 2);
  if (buffer[0] == '/') rootPath_ = buffer.data();
}

PosixFileSystem::~PosixFileSystem() {
  while (!files_.empty()) {
    drop(FileHandle{files_.begin()->first});
  }
  if (root_ >= 0) ::close(root_);
  for (int former : formerRoots_) ::close(former);
}

bool PosixFileSystem::workingDirectoryGone() {
  struct stat status {};
  if (root_ < 0 || ::fstat(root_, &status) != 0 || status.st_nlink > 0) return false;
  // Removed. A directory made again under its path, by its owner, takes its place, so that the
  // user can save again; never while a file in it is open, and never through a link.
  if (!files_.empty() || rootPath_.empty()) return true;
  const int fd = ::open(rootPath_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat again {};
  if (fd >= 0 && ::fstat(fd, &again) == 0 && again.st_nlink > 0 && again.st_uid == status.st_uid) {
    formerRoots_.push_back(root_);
    root_ = fd;
    return false;
  }
  if (fd >= 0) ::close(fd);
  return true;
}

Resolution PosixFileSystem::resolve(bool, const std::vector<std::string>& components) {
  if (workingDirectoryGone()) return Resolution{"", false, FileError::WorkingDirectoryGone, nullptr};
  auto place = std::make_shared<FoundPlace>();
  FileError error = walk(root_, index_, components, true, *place);
  if (error != FileError::None) return Resolution{"", false, error, nullptr};
  const std::string found = place->found.empty() ? "." : place->found;
  const bool exists = place->exists;
  return Resolution{found, exists, FileError::None, std::move(place)};
}

FileError PosixFileSystem::placeOf(const Resolution& found, std::shared_ptr<const FoundPlace>& place) {
  place = std::dynamic_pointer_cast<const FoundPlace>(found.place);
  if (place) return FileError::None;
  auto walked = std::make_shared<FoundPlace>();
  const FileError error = walk(root_, index_, splitPath(found.hostPath), false, *walked);
  place = std::move(walked);
  return error;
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

void PosixFileSystem::drop(FileHandle handle) {
  auto it = files_.find(handle.id);
  if (it == files_.end()) return;
  OpenFile& file = it->second;
  if (file.fd >= 0) ::close(file.fd);
  file.replacement.reset();  // discards what was not committed, while its directory is open
  files_.erase(it);
}

namespace {

/// The end of both openings for reading: a regular file, with a shared lock that another
/// program's exclusive lock refuses.
FileError checkForReading(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return FileError::AccessDenied;
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) return FileError::Locked;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return FileError::None;
}

}  // namespace

Opened PosixFileSystem::openForReading(const std::string& hostPath) {
  // O_NONBLOCK so that a FIFO cannot hang the open; it is refused below anyway.
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Opened{{}, fileErrorFromErrno(errno)};
  if (FileError error = checkForReading(fd); error != FileError::None) {
    ::close(fd);
    return Opened{{}, error};
  }
  return Opened{add(readFile(fd)), FileError::None};
}

Opened PosixFileSystem::openFoundForReading(const Resolution& found) {
  std::shared_ptr<const FoundPlace> place;
  FileError error = placeOf(found, place);
  if (error != FileError::None) return Opened{{}, error};
  if (!place->exists) return Opened{{}, FileError::NotFound};
  if (!S_ISREG(place->status.st_mode)) return Opened{{}, FileError::AccessDenied};
  int fd = ::openat(place->directory, place->name.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Opened{{}, errno == ELOOP ? FileError::AccessDenied : fileErrorFromErrno(errno)};
  if (error = checkForReading(fd); error != FileError::None) {
    ::close(fd);
    return Opened{{}, error};
  }
  return Opened{add(readFile(fd)), FileError::None};
}

// ---- replacing a file ----

Opened PosixFileSystem::beginReplacement(const Resolution& found) {
  OpenFile file;
  FileError error = placeOf(found, file.place);
  if (error != FileError::None) return Opened{{}, error};
  file.replacement = std::make_unique<FileReplacement>(ReplaceOptions{options_.useTmpFile});
  error = file.replacement->begin(file.place->directory, file.place->name);
  if (error != FileError::None) return Opened{{}, error};
  return Opened{add(std::move(file)), FileError::None};
}

FileError PosixFileSystem::write(FileHandle handle, std::string_view bytes) {
  OpenFile* file = find(handle);
  if (file == nullptr || !file->replacement) return FileError::Refused;
  return file->replacement->write(bytes);
}

FileError PosixFileSystem::commit(FileHandle handle) {
  OpenFile* file = find(handle);
  if (file == nullptr || !file->replacement) return FileError::Refused;
  const FileError error = file->replacement->commit();
  drop(handle);
  return error;
}

void PosixFileSystem::discard(FileHandle handle) {
  OpenFile* file = find(handle);
  if (file == nullptr || !file->replacement) return;
  drop(handle);
}

BlockRead PosixFileSystem::read(FileHandle handle, char* buffer, std::size_t size) {
  OpenFile* file = find(handle);
  if (file == nullptr || file->replacement) return BlockRead{0, FileError::Refused};
  for (;;) {
    if (options_.stopSignal != nullptr) {
      if (const int signal = options_.stopSignal(); signal != 0) return BlockRead{0, FileError::Interrupted, signal};
    }
    ssize_t n = ::read(file->fd, buffer, size);
    if (n >= 0) return BlockRead{static_cast<std::size_t>(n), FileError::None};
    if (errno != EINTR) return BlockRead{0, fileErrorFromErrno(errno)};
  }
}

void PosixFileSystem::close(FileHandle handle) {
  OpenFile* file = find(handle);
  if (file == nullptr || file->replacement) return;
  drop(handle);
}

}  // namespace platform
