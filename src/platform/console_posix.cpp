#include "platform/console_posix.h"

#include <ctime>

#include <unistd.h>

namespace platform {

PosixConsoleServices::PosixConsoleServices(int inputFd, int outputFd, int pauseMs)
    : inputIsConsole_(::isatty(inputFd) == 1), outputIsConsole_(::isatty(outputFd) == 1), pauseMs_(pauseMs) {}

void PosixConsoleServices::pause() {
  timespec wait{pauseMs_ / 1000, static_cast<long>(pauseMs_ % 1000) * 1000000L};
  ::nanosleep(&wait, nullptr);
}

}  // namespace platform
