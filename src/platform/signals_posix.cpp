#include "platform/signals_posix.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// What a signal handler may touch: lock-free flags and the pipe's write end.
volatile std::sig_atomic_t gStopSignal = 0;
volatile std::sig_atomic_t gBreak = 0;
volatile std::sig_atomic_t gResize = 0;
int gWakeRead = -1;
volatile std::sig_atomic_t gWakeWrite = -1;

void record(int signal) {
  int savedErrno = errno;
  if (signal == SIGINT) {
    gBreak = 1;
  } else if (signal == SIGWINCH) {
    gResize = 1;
  } else if (gStopSignal == 0) {
    gStopSignal = signal;
  }
  if (gWakeWrite >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(gWakeWrite, &byte, 1);
  }
  errno = savedErrno;
}

// The pipe lives as long as the process: a handler may run at any time.
void openWakePipe() {
  if (gWakeRead >= 0) return;
  int fds[2];
  if (::pipe(fds) != 0) return;
  for (int fd : fds) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  gWakeRead = fds[0];
  gWakeWrite = fds[1];
}

constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};

}  // namespace

std::function<void()> installSignalRecorders() {
  openWakePipe();
  struct sigaction action {};
  action.sa_handler = record;
  sigemptyset(&action.sa_mask);
  // Other system calls carry on after the handler; the key wait uses poll,
  // which the pipe wakes whatever this flag says.
  action.sa_flags = SA_RESTART;
  auto former = std::make_shared<std::array<struct sigaction, kSignals.size()>>();
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &(*former)[i]);
  return [former] {
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &(*former)[i], nullptr);
  };
}

int signalWakeDescriptor() { return gWakeRead; }

void drainSignalWake() {
  if (gWakeRead < 0) return;
  char buffer[64];
  while (::read(gWakeRead, buffer, sizeof buffer) > 0) {
  }
}

int recordedStopSignal() { return gStopSignal; }

bool breakRecorded() { return gBreak != 0; }

bool takeRecordedBreak() {
  if (gBreak == 0) return false;
  gBreak = 0;
  return true;
}

bool takeRecordedResize() {
  if (gResize == 0) return false;
  gResize = 0;
  return true;
}

void clearRecordedSignals() {
  gStopSignal = 0;
  gBreak = 0;
  gResize = 0;
  drainSignalWake();
}

}  // namespace platform
