/*
 * Keeps descriptors 0 to 2 occupied, writes prefixed messages to standard error, and answers for
 * the console from terminal checks made once, at construction.
 */
#include "platform/console_posix.h"

#include <ctime>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/byte_sink.h"

namespace platform {

void openClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one: the smaller ones are open by now.
    const int opened = ::open("/dev/null", O_RDONLY);
    // Normally open returned fd itself, and closing it here would undo the work.
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

void reportOnStandardError(std::string_view text) {
  std::string line = "scl90: ";
  line += text;
  line += '\n';
  writeAll(2, line);
}

PosixConsoleServices::PosixConsoleServices(int inputFd, int outputFd, int pauseMs)
    : inputIsConsole_(::isatty(inputFd) == 1), outputIsConsole_(::isatty(outputFd) == 1), pauseMs_(pauseMs) {}

void PosixConsoleServices::pause() {
  // tv_nsec must stay below one second, hence the split: 250 ms become 0 s and 250000000 ns.
  timespec wait{pauseMs_ / 1000, static_cast<long>(pauseMs_ % 1000) * 1000000L};
  ::nanosleep(&wait, nullptr);
}

}  // namespace platform
