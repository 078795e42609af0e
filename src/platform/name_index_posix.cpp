#include "platform/name_index_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/file_error_posix.h"

namespace platform {

namespace {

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

}  // namespace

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

}  // namespace platform
