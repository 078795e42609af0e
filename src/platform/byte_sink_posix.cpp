#include <cerrno>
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
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) {
      // A signal that asks the program to stop cut a blocked write short: no restart.
      if (recordedStopSignal() != 0) {
        errno = ECANCELED;
        return false;
      }
      // A write to the terminal from the background (with tostop set): stop
      // here, as the default action would; the key wait takes the terminal
      // again and draws the whole screen when the program is brought back.
      if (suspendRecorded() && ::tcgetpgrp(fd) >= 0 && ::tcgetpgrp(fd) != ::getpgrp()) {
        takeRecordedSuspend();
        ::raise(SIGSTOP);
      }
      continue;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    // Full: wait until the reader takes some, waking for the signals.
    for (;;) {
      if (recordedStopSignal() != 0) {
        errno = ECANCELED;
        return false;
      }
      pollfd fds[2] = {{fd, POLLOUT, 0}, {signalWakeDescriptor(), POLLIN, 0}};
      const int ready = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
      if (ready < 0 && errno != EINTR) return false;
      if (ready > 0 && fds[1].fd >= 0 && fds[1].revents != 0) drainSignalWake();
      if (ready > 0 && fds[0].revents != 0) break;  // writable, or an error the write will tell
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
