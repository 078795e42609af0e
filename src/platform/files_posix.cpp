#include "platform/files_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <deque>

namespace platform {

namespace {

/// The most symbolic links that one path may pass through (the kernel's own limit).
constexpr int LINK_LIMIT = 40;
/// The most attempts at giving a new file its temporary name.
constexpr unsigned TEMP_ATTEMPTS = 100;
/// The most directories whose names are kept.
constexpr std::size_t INDEXED_DIRECTORIES = 8;
/// A directory no larger than this (one block on ext4) with fewer names than this is read
/// at each look-up instead of being watched.
constexpr std::size_t SMALL_DIRECTORY_BYTES = 4096;
constexpr std::size_t SMALL_DIRECTORY_NAMES = 32;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerCase(std::string text) {
  for (char& c : text) c = lower(c);
  return text;
}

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
struct FoundPlace {
  int directory = -1;
  bool ownsDirectory = false;
  std::string name;
  bool exists = false;
  struct stat status {};
  std::string found;  ///< the typed components as found, joined by "/"

  FoundPlace() = default;
  FoundPlace(const FoundPlace&) = delete;
  FoundPlace& operator=(const FoundPlace&) = delete;
  ~FoundPlace() {
    if (ownsDirectory) ::close(directory);
  }
  /// Hands the directory over to the caller, who closes it when owned.
  int release() {
    ownsDirectory = false;
    return directory;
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

// ---- the index of names ----
//
// A name that matches no entry exactly must still be compared, without regard to case, with
// every entry of its directory. Reading the directory for it costs time in proportion to the
// files there, so the names of a directory are read once, after an inotify watch on it is in
// place, and from then on kept up to date from the watch's events (created, deleted, moved in
// or out), which are read before every look-up. An overflowing event queue, or a directory
// that goes away, drops what was kept; without inotify every look-up reads the directory.

DirectoryIndex::~DirectoryIndex() {
  if (inotify_ >= 0) ::close(inotify_);
}

void DirectoryIndex::forgetAll() {
  if (inotify_ >= 0) ::close(inotify_);  // the watches go with it
  inotify_ = -1;
  directories_.clear();
}

void DirectoryIndex::applyEvents() {
  if (inotify_ < 0) return;
  alignas(inotify_event) char buffer[8192];
  for (;;) {
    ssize_t n = ::read(inotify_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      at += sizeof(inotify_event) + event->len;
      if (event->mask & IN_Q_OVERFLOW) {
        forgetAll();
        return;
      }
      auto entry = std::find_if(directories_.begin(), directories_.end(),
                                [&](const Names& names) { return names.watch == event->wd; });
      if (entry == directories_.end()) continue;
      if (event->mask & IN_IGNORED) {
        directories_.erase(entry);
        continue;
      }
      if (event->len == 0) continue;
      const std::string name = event->name;
      std::vector<std::string>& same = entry->byLowerCase[lowerCase(name)];
      auto it = std::find(same.begin(), same.end(), name);
      if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && it == same.end()) same.push_back(name);
      if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) && it != same.end()) same.erase(it);
    }
    // A read gives every queued event that fits: with room left for one more of the
    // longest, the queue was empty, and another read would only find that out again.
    if (static_cast<std::size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) return;
  }
}

FileError DirectoryIndex::readNames(int directory, Names& names, std::size_t& count) {
  count = 0;
  int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (dir == nullptr) {
    FileError error = fileErrorFromErrno(errno);
    if (fd >= 0) ::close(fd);
    return error;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    names.byLowerCase[lowerCase(entryName)].push_back(entryName);
    ++count;
  }
  ::closedir(dir);
  return FileError::None;
}

FileError DirectoryIndex::find(int directory, const std::string& name, std::string& found) {
  found.clear();
  applyEvents();
  struct stat status {};
  if (::fstat(directory, &status) != 0) return fileErrorFromErrno(errno);
  const std::string key = lowerCase(name);
  auto pick = [&](const Names& names) {
    auto it = names.byLowerCase.find(key);
    if (it != names.byLowerCase.end() && !it->second.empty())
      found = *std::min_element(it->second.begin(), it->second.end());
    return FileError::None;
  };
  auto indexed = [&] {
    return std::find_if(directories_.begin(), directories_.end(), [&](const Names& names) {
      return names.device == status.st_dev && names.inode == status.st_ino;
    });
  };
  if (auto it = indexed(); it != directories_.end()) return pick(*it);

  // Not kept yet. A directory of one block is first read without a watch: while it holds only a
  // few names, reading it again at the next look-up costs about what the events would, and the
  // program ends without taking a watch down (which waits for the kernel, up to some 20 ms).
  // Otherwise it is watched first, so that no change made while it is read is missed.
  Names names;
  names.device = status.st_dev;
  names.inode = status.st_ino;
  const bool oneBlock = status.st_size <= static_cast<off_t>(SMALL_DIRECTORY_BYTES);
  if (oneBlock) {
    std::size_t count = 0;
    if (FileError error = readNames(directory, names, count); error != FileError::None) return error;
    if (count < SMALL_DIRECTORY_NAMES) return pick(names);  // read, but not kept
  }
  if (inotify_ < 0 && !unavailable_) {
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    unavailable_ = inotify_ < 0;
  }
  if (inotify_ >= 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(directory);
    names.watch = ::inotify_add_watch(inotify_, self.c_str(),
                                      IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR);
  }
  if (oneBlock && names.watch < 0) return pick(names);  // read, but not kept
  if (oneBlock) names.byLowerCase.clear();  // read again under the watch
  std::size_t count = 0;
  if (FileError error = readNames(directory, names, count); error != FileError::None) return error;
  if (names.watch < 0) return pick(names);  // read, but not kept
  if (directories_.size() >= INDEXED_DIRECTORIES) {
    ::inotify_rm_watch(inotify_, directories_.front().watch);
    directories_.erase(directories_.begin());
  }
  directories_.push_back(std::move(names));
  applyEvents();
  if (auto it = indexed(); it != directories_.end()) return pick(*it);
  return FileError::None;
}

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
    ::close(root_);
    root_ = fd;
    found_ = Found{};
    return false;
  }
  if (fd >= 0) ::close(fd);
  return true;
}

Resolution PosixFileSystem::resolve(bool, const std::vector<std::string>& components) {
  if (workingDirectoryGone()) return Resolution{"", false, FileError::WorkingDirectoryGone};
  FoundPlace place;
  FileError error = walk(root_, index_, components, true, place);
  found_ = Found{};
  if (error != FileError::None) return Resolution{"", false, error};
  // A name found directly in the working directory is kept for the opening that follows.
  if (place.directory == root_ && place.name == place.found) found_ = Found{true, place.name, place.exists, place.status};
  return Resolution{place.found.empty() ? "." : place.found, place.exists, FileError::None};
}

FileError PosixFileSystem::place(const std::string& foundPath, FoundPlace& place) {
  Found found = found_;
  found_ = Found{};
  if (found.valid && found.name == foundPath) {
    place.directory = root_;
    place.name = found.name;
    place.exists = found.exists;
    place.status = found.status;
    return FileError::None;
  }
  return walk(root_, index_, splitPath(foundPath), false, place);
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
  if (file.ownsDirectory) ::close(file.directory);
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

Opened PosixFileSystem::openFoundForReading(const std::string& foundPath) {
  FoundPlace place;
  FileError error = this->place(foundPath, place);
  if (error != FileError::None) return Opened{{}, error};
  if (!place.exists) return Opened{{}, FileError::NotFound};
  if (!S_ISREG(place.status.st_mode)) return Opened{{}, FileError::AccessDenied};
  int fd = ::openat(place.directory, place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Opened{{}, errno == ELOOP ? FileError::AccessDenied : fileErrorFromErrno(errno)};
  if (error = checkForReading(fd); error != FileError::None) {
    ::close(fd);
    return Opened{{}, error};
  }
  return Opened{add(readFile(fd)), FileError::None};
}

// ---- replacing a file ----

Opened PosixFileSystem::beginReplacement(const std::string& foundPath) {
  FoundPlace place;
  FileError error = this->place(foundPath, place);
  if (error != FileError::None) return Opened{{}, error};
  OpenFile file;
  file.replacement = std::make_unique<FileReplacement>(ReplaceOptions{options_.useTmpFile});
  if (error = file.replacement->begin(place.directory, place.name); error != FileError::None) return Opened{{}, error};
  file.directory = place.directory;
  file.ownsDirectory = place.ownsDirectory;
  place.release();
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
