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
/// holds: openForReading of any path opens it, once at a time.
class DescriptorReader final : public FileReader {
 public:
  /// stopSignal, when given, is checked before every read as PosixFileOptions' is.
  explicit DescriptorReader(int fd, int (*stopSignal)() = nullptr) : fd_(fd), stopSignal_(stopSignal) {}

  Opened openForReading(const std::string& hostPath) override;
  BlockRead read(FileHandle handle, char* buffer, std::size_t size) override;
  void close(FileHandle handle) override;

 private:
  int fd_;
  int (*stopSignal_)();
  bool open_ = false;
};

}  // namespace platform
