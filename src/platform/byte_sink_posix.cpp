#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>

#include <poll.h>
#include <unistd.h>

#include "platform/byte_sink.h"
#include "platform/signals_posix.h"

namespace platform {

void FdByteSink::write(std::string_view bytes) {
  if (!buffered_) {
    send(bytes);
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= OUTPUT_BLOCK) flush();
}

void FdByteSink::flush() {
  if (buffer_.empty()) return;
  send(buffer_);
  buffer_.clear();
}

void FdByteSink::setBuffered(bool on) {
  if (!on) flush();
  buffered_ = on;
}

void FdByteSink::send(std::string_view bytes) {
  if (error_ != 0 || bytes.empty()) return;
  if (!writeAll(fd_, bytes) && errno != ECANCELED) error_ = errno;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t chunk = bytes.size();
    if (endingSignalRecorded()) {
      // The program is ending: only what the output takes now goes out, in
      // pieces that a pipe with room takes without blocking.
      if (waitReady(fd, POLLOUT, 0) != Readiness::Ready) {
        errno = ECANCELED;
        return false;
      }
      chunk = std::min<std::size_t>(chunk, PIPE_BUF);
    }
    ssize_t n = ::write(fd, bytes.data(), chunk);
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) {
      // A write to the terminal from the background (with tostop set): stop
      // here, as the default action would; the key wait takes the terminal
      // again and draws the whole screen when the program is brought back.
      if (suspendRecorded() && ::tcgetpgrp(fd) >= 0 && ::tcgetpgrp(fd) != ::getpgrp()) {
        takeRecordedSuspend();
        ::raise(SIGSTOP);
      }
      continue;  // a signal that ends the program is seen at the top
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    // A non-blocking output that is full: wait until the reader takes some.
    while (!endingSignalRecorded()) {
      const Readiness ready = waitReady(fd, POLLOUT, -1);
      if (ready == Readiness::Ready) break;
      if (ready == Readiness::Failed) return false;
    }
  }
  return true;
}

std::string writeErrorText(int error) {
  switch (error) {
    case ENOSPC: return "no space left on the device";
    case EDQUOT: return "the disk quota is used up";
    case EFBIG: return "the file is too large";
    case EPIPE: return "nothing reads it any more";
    case EBADF: return "not open for writing";
    case EIO: return "input/output error of the device";
    case ENXIO:
    case ENODEV: return "the device is gone";
    case EACCES:
    case EPERM: return "writing is not permitted";
    default: return "error number " + std::to_string(error);
  }
}

}  // namespace platform
