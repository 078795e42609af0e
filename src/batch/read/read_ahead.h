#pragma once
// Reading ahead in a directory: a second thread lists the directory in name
// order and reads each file's bytes while the scoring works on the file before,
// so that the waits of the file system overlap the reading of the numbers. A
// fixed number of files wait at most, so memory stays flat. The scoring still
// reads every file with the program's own reader, through a file system that
// serves the bytes read ahead. Where no thread can be started, the names are
// listed first and each file is read as it is asked for.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/directory.h"
#include "platform/files.h"

namespace batch {

/// The bytes of a small file are read ahead whole; a larger file's first
/// bytes, and the rest when the reader asks for it.
inline constexpr std::size_t READ_AHEAD_LIMIT = 16 * 1024;
/// How many files wait at most.
inline constexpr std::size_t READ_AHEAD_FILES = 64;

/// One file as it was read ahead.
struct FileAhead {
  std::string name;  ///< the file's name in the directory
  platform::FileError openError = platform::FileError::None;  ///< why it could not be opened
  std::string bytes;                                           ///< its first bytes
  platform::FileError readError = platform::FileError::None;  ///< a read that failed after the bytes
  bool whole = false;  ///< the end of the file came within the bytes
  bool leadsOutside = false;  ///< a link out of the directory, not followed (neither opened nor read)
  platform::EntryFile rest;   ///< a larger file, open where the bytes end
};

/// Lists and reads the files of one directory ahead, in name order.
class DirectoryReadAhead {
 public:
  /// followLinks: also the files that links lead to outside the directory.
  /// stopSignal: a stop signal that has come (0: none), checked before each read; null: none.
  explicit DirectoryReadAhead(std::string directory, bool followLinks = false, int (*stopSignal)() = nullptr);
  ~DirectoryReadAhead();
  DirectoryReadAhead(const DirectoryReadAhead&) = delete;
  DirectoryReadAhead& operator=(const DirectoryReadAhead&) = delete;

  /// The next file; empty after the last one (then listingError() tells
  /// whether the directory was read to its end).
  std::optional<FileAhead> next();
  platform::FileError listingError();

 private:
  void run();
  void listHere();

  std::string directory_;
  bool followLinks_ = false;
  int (*stopSignal_)() = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<FileAhead> ready_;
  bool done_ = false;
  bool stopping_ = false;
  bool producerWaiting_ = false;  // the reading thread waits for room
  bool consumerWaiting_ = false;  // the scoring waits for files
  platform::FileError listingError_ = platform::FileError::None;
  std::thread thread_;
  // Without the thread (none could be started): the names listed at once, each file read by next().
  std::unique_ptr<platform::OpenDirectory> folder_;
  std::vector<std::string> names_;
  std::size_t nextName_ = 0;
  std::vector<char> block_;
};

/// A reader of one file read ahead, under any path: the bytes read ahead,
/// then, for a larger file, the rest from the file as it was opened.
class ReadAheadFiles final : public platform::FileReader {
 public:
  explicit ReadAheadFiles(FileAhead& file) : file_(file) {}

  platform::Opened openForReading(const std::string& hostPath) override;
  platform::BlockRead read(platform::FileHandle handle, char* buffer, std::size_t size) override;
  void close(platform::FileHandle handle) override;

 private:
  FileAhead& file_;
  bool open_ = false;
  std::size_t served_ = 0;
};

}  // namespace batch
