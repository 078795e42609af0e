/*
 * Presents one already open descriptor as a FileReader, and lets the process end as a broken pipe
 * would end it. openForReading marks the descriptor as taken, read requires that mark and the
 * fixed handle, and close only clears the mark. Nothing rewinds, so a second opening goes on where
 * the first stopped.
 */
#include <cerrno>
#include <csignal>

#include <unistd.h>

#include "platform/descriptor_files.h"
#include "platform/files_posix.h"

namespace platform {

namespace {
constexpr int DESCRIPTOR_HANDLE = 1;
}

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

int endAsByBrokenPipe() {
  // The default action must be restored and the signal unblocked before the raise; otherwise it
  // would be ignored or left pending.
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ::sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
  ::raise(SIGPIPE);
  return 128 + SIGPIPE;
}

Opened DescriptorReader::openForReading(const std::string&) {
  if (open_) return {{}, FileError::Locked};
  open_ = true;
  return {FileHandle{DESCRIPTOR_HANDLE}, FileError::None};
}

BlockRead DescriptorReader::read(FileHandle handle, char* buffer, std::size_t size) {
  if (!open_ || handle.id != DESCRIPTOR_HANDLE) return {0, FileError::Refused};
  for (;;) {
    if (stopSignal_ != nullptr) {
      // Asked again after an interrupted read too, so a stop signal that cut the read short is
      // reported.
      if (const int signal = stopSignal_(); signal != 0) return {0, FileError::Interrupted, signal};
    }
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return {static_cast<std::size_t>(n), FileError::None};
    if (errno == EINTR) continue;
    const FileError error = fileErrorFromErrno(errno);
    // A failure must not be returned as None with 0 bytes, which means the end of the input.
    return {0, error == FileError::None ? FileError::Refused : error};
  }
}

void DescriptorReader::close(FileHandle handle) {
  if (handle.id == DESCRIPTOR_HANDLE) open_ = false;
}

}  // namespace platform
