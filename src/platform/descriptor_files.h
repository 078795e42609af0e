#pragma once
// A file system of one file: a descriptor that is already open, such as
// standard input, read from where it stands. The companion reads "-" through it.

#include <string>

#include "platform/files.h"

namespace platform {

/// Whether a descriptor is a terminal.
bool isTerminal(int fd);

/// Ends the process as SIGPIPE's default action does, for an output whose
/// reader went away (the signal itself may be ignored or blocked where the
/// write failed with EPIPE); the status 128 + SIGPIPE if the process survives it.
int endAsByBrokenPipe();

/// Gives the open descriptor (not owned, never closed) as the one file it
/// holds: openForReading of any path opens it, once at a time; everything
/// that would find, create or write a file is refused.
class DescriptorFileSystem final : public FileSystem {
 public:
  /// stopSignal, when given, is checked before every read as PosixFileOptions' is.
  explicit DescriptorFileSystem(int fd, int (*stopSignal)() = nullptr) : fd_(fd), stopSignal_(stopSignal) {}

  Resolution resolve(bool, const std::vector<std::string>&) override { return {"", false, FileError::Refused}; }
  Opened openForReading(const std::string& hostPath) override;
  Opened beginReplacement(const std::string&) override { return {{}, FileError::Refused}; }
  FileError write(FileHandle, std::string_view) override { return FileError::Refused; }
  FileError commit(FileHandle) override { return FileError::Refused; }
  void discard(FileHandle) override {}
  BlockRead read(FileHandle handle, char* buffer, std::size_t size) override;
  void close(FileHandle handle) override;

 private:
  int fd_;
  int (*stopSignal_)();
  bool open_ = false;
};

}  // namespace platform
