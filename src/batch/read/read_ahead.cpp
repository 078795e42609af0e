/*
 * A producer thread in run() lists the folder and queues each file's first bytes in ready_, while
 * the caller takes them with next() and asks listingError() once next() comes back empty. The
 * queue, the flags and the listing's error are shared under mutex_, and changed_ carries the
 * wake-ups both ways. If the thread cannot start, listHere() fills names_ and next() reads the
 * files itself. ReadAheadFiles then presents one FileAhead as a file reader, giving its errors at
 * the point where they arose.
 */
#include "batch/read/read_ahead.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

#include "batch/read/sorted_directory.h"

namespace batch {

namespace {
constexpr int AHEAD_HANDLE = 1;

// Opens the named file of the folder and reads its first bytes (the whole of a small file).
FileAhead readFileAhead(const platform::OpenDirectory& folder, const std::string& name, bool followLinks,
                        std::vector<char>& block) {
  FileAhead file;
  file.name = name;
  platform::EntryOpened opened = folder.open(name, followLinks);
  file.openError = opened.error;
  file.leadsOutside = opened.leadsOutside;
  if (!opened.file.isOpen()) return file;
  for (;;) {
    const std::size_t room = READ_AHEAD_LIMIT - file.bytes.size();
    if (room == 0) break;
    const platform::BlockRead got = opened.file.read(block.data(), room);
    if (got.error != platform::FileError::None) {
      file.readError = got.error;
      break;
    }
    if (got.count == 0) {
      file.whole = true;
      break;
    }
    file.bytes.append(block.data(), got.count);
  }
  // Of a file of 40000 bytes, 16384 are held and the rest stays open at that point. A file of
  // exactly 16384 bytes also comes here, as its end has not been seen yet.
  if (!file.whole && file.readError == platform::FileError::None) file.rest = std::move(opened.file);
  return file;
}

}  // namespace

DirectoryReadAhead::DirectoryReadAhead(std::string directory, bool followLinks, int (*stopSignal)())
    : directory_(std::move(directory)), followLinks_(followLinks), stopSignal_(stopSignal) {
  try {
    // Started in the body, not in the initializer list, because run() uses members declared after
    // thread_'s place or set up beside it.
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    listHere();  // no thread to be had (a limit of processes): each file is read here when asked for
  }
}

DirectoryReadAhead::~DirectoryReadAhead() {
  if (!thread_.joinable()) return;
  {
    // Set under the lock, so that a producer about to wait for room cannot miss it; otherwise the
    // join could hang on a full queue.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void DirectoryReadAhead::listHere() {
  platform::FileError error = platform::FileError::None;
  try {
    folder_ = std::make_unique<platform::OpenDirectory>(directory_, stopSignal_);
    block_.resize(READ_AHEAD_LIMIT);
    error = folder_->error() != platform::FileError::None
                ? folder_->error()
                : forEachFileInNameOrder(directory_, [&](const std::string& name) { names_.push_back(name); }, NAME_BATCH,
                                         stopSignal_);
  } catch (...) {
    error = platform::FileError::Refused;  // out of memory, as run() reports it
  }
  std::lock_guard<std::mutex> lock(mutex_);
  done_ = true;
  listingError_ = error;
}

void DirectoryReadAhead::run() {
  platform::FileError error = platform::FileError::None;
  try {
    const platform::OpenDirectory folder(directory_, stopSignal_);
    std::vector<char> block(READ_AHEAD_LIMIT);
    error = folder.error() != platform::FileError::None ? folder.error() : forEachFileInNameOrder(directory_, [&](const std::string& name) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // A full queue waits until half of it was taken: a wake-up per batch, not per file.
        if (ready_.size() >= READ_AHEAD_FILES) {
          producerWaiting_ = true;
          // With 64 files as the limit, the producer pauses at 64 and goes on once 32 or fewer are
          // left.
          changed_.wait(lock, [&] { return stopping_ || ready_.size() <= READ_AHEAD_FILES / 2; });
          producerWaiting_ = false;
        }
        // Leaves the callback for this name only: later names may still be listed, but their files
        // are not opened.
        if (stopping_) return;
      }
      FileAhead file = readFileAhead(folder, name, followLinks_, block);
      bool wake = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ready_.push_back(std::move(file));
        wake = consumerWaiting_ && ready_.size() >= READ_AHEAD_FILES / 2;
      }
      if (wake) changed_.notify_all();
    }, NAME_BATCH, stopSignal_);
  } catch (...) {
    error = platform::FileError::Refused;  // out of memory: the scoring reports it for the directory
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set after a failure too, because next() and listingError() wait for it.
    done_ = true;
    listingError_ = error;
  }
  changed_.notify_all();
}

std::optional<FileAhead> DirectoryReadAhead::next() {
  // Only listHere() sets folder_, so it marks the way without a thread. If creating it failed, the
  // empty queue and done_ end the files below.
  if (folder_) {
    if (nextName_ == names_.size()) return std::nullopt;
    return readFileAhead(*folder_, names_[nextName_++], followLinks_, block_);
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (ready_.empty() && !done_) {
    // Waits for a batch of files (or the end), not for each one.
    consumerWaiting_ = true;
    // A directory of 10 files never fills the 32 places asked for here; the end of the listing
    // wakes the caller instead.
    changed_.wait(lock, [&] { return done_ || ready_.size() >= READ_AHEAD_FILES / 2; });
    consumerWaiting_ = false;
  }
  if (ready_.empty()) return std::nullopt;
  FileAhead file = std::move(ready_.front());
  ready_.pop_front();
  const bool wake = producerWaiting_ && ready_.size() <= READ_AHEAD_FILES / 2;
  lock.unlock();
  if (wake) changed_.notify_all();
  return file;
}

platform::FileError DirectoryReadAhead::listingError() {
  std::unique_lock<std::mutex> lock(mutex_);
  // A full queue holds up the end of the listing until next() makes room, so files must be taken
  // to the last one before this is called.
  changed_.wait(lock, [&] { return done_; });
  return listingError_;
}

platform::Opened ReadAheadFiles::openForReading(const std::string&) {
  // One opening at a time, since served_ is the only position kept.
  if (open_) return {{}, platform::FileError::Locked};
  if (file_.openError != platform::FileError::None) return {{}, file_.openError};
  open_ = true;
  served_ = 0;
  return {platform::FileHandle{AHEAD_HANDLE}, platform::FileError::None};
}

platform::BlockRead ReadAheadFiles::read(platform::FileHandle handle, char* buffer, std::size_t size) {
  if (!open_ || handle.id != AHEAD_HANDLE) return {0, platform::FileError::Refused};
  if (served_ < file_.bytes.size()) {
    const std::size_t n = std::min(size, file_.bytes.size() - served_);
    std::memcpy(buffer, file_.bytes.data() + served_, n);
    served_ += n;
    return {n, platform::FileError::None};
  }
  // Given only after the bytes read before the fault have been served, in the order a direct
  // reading would meet them.
  if (file_.readError != platform::FileError::None) return {0, file_.readError};
  if (file_.whole || !file_.rest.isOpen()) return {0, platform::FileError::None};
  // A file larger than what was read ahead: the rest from the same open file.
  return file_.rest.read(buffer, size);
}

void ReadAheadFiles::close(platform::FileHandle handle) {
  if (handle.id != AHEAD_HANDLE) return;
  open_ = false;
  file_.rest = platform::EntryFile();
}

}  // namespace batch
