#include "platform/signals_posix.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {
namespace {

// What a signal handler may touch: lock-free flags and the pipe's write end.
// The flags of an ending are looked at by the companion's reading threads too.
std::atomic<int> gStopSignal{0};
std::atomic<int> gEnding{0};  // a signal that ends the program came: SIGINT or a stop signal
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");
volatile std::sig_atomic_t gBreak = 0;
volatile std::sig_atomic_t gResize = 0;
volatile std::sig_atomic_t gSuspend = 0;
volatile std::sig_atomic_t gContinue = 0;
int gWakeRead = -1;
volatile std::sig_atomic_t gWakeWrite = -1;

// What the crash handler gives back, prepared while nothing was failing.
constexpr std::size_t CRASH_BYTES_LIMIT = 255;
volatile std::sig_atomic_t gCrashArmed = 0;
int gCrashTerminalFd = -1;
bool gCrashHasSettings = false;
termios gCrashSettings{};
int gCrashOutputFd = -1;
char gCrashBytes[CRASH_BYTES_LIMIT];
std::size_t gCrashByteCount = 0;

// A stack of its own for the crash handler, so that an exhausted stack still gives the terminal back.
alignas(16) char gCrashStack[64 * 1024];

void wake() {
  if (gWakeWrite >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(gWakeWrite, &byte, 1);
  }
}

void record(int signal) {
  int savedErrno = errno;
  if (signal == SIGINT) {
    gBreak = 1;
    gEnding = 1;
  } else if (signal == SIGWINCH) {
    gResize = 1;
  } else if (signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU) {
    gSuspend = 1;
  } else if (signal == SIGCONT) {
    gContinue = 1;
  } else if (int none = 0; gStopSignal.compare_exchange_strong(none, signal)) {
    gEnding = 1;
  }
  wake();
  errno = savedErrno;
}

void recordStop(int signal) {
  int savedErrno = errno;
  int none = 0;
  gStopSignal.compare_exchange_strong(none, signal);
  wake();
  errno = savedErrno;
}

// Only async-signal-safe calls: the terminal back, then the default action
// (the handler was reset on entry), core dump included.
void crash(int signal) {
  if (gCrashArmed != 0) {
    gCrashArmed = 0;
    if (gCrashByteCount > 0) {
      const char* bytes = gCrashBytes;
      std::size_t left = gCrashByteCount;
      while (left > 0) {
        const ssize_t n = ::write(gCrashOutputFd, bytes, left);
        if (n <= 0) break;
        bytes += n;
        left -= static_cast<std::size_t>(n);
      }
    }
    if (gCrashHasSettings) ::tcsetattr(gCrashTerminalFd, TCSANOW, &gCrashSettings);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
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

void useCrashStack() {
  static bool done = false;
  if (done) return;
  stack_t stack{};
  stack.ss_sp = gCrashStack;
  stack.ss_size = sizeof gCrashStack;
  done = ::sigaltstack(&stack, nullptr) == 0;
}

// Every signal whose default action ends the program and that can be caught,
// other than the break, the crashes and SIGXFSZ (the files ignore it, so that
// a file too large is a failed write).
std::vector<int> stopSignals() {
  std::vector<int> signals = {SIGTERM, SIGHUP,    SIGPIPE, SIGQUIT, SIGUSR1,  SIGUSR2, SIGALRM,
                              SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGSYS};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

bool ignoredNow(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

std::function<void()> installSignalRecorders() {
  openWakePipe();
  useCrashStack();
  auto former = std::make_shared<std::vector<std::pair<int, struct sigaction>>>();
  auto install = [&](int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    struct sigaction old {};
    if (sigaction(signal, &action, &old) == 0) former->emplace_back(signal, old);
  };
  // Other system calls carry on after these handlers; the waits use poll,
  // which the pipe wakes whatever this flag says.
  for (int signal : {SIGWINCH, SIGCONT}) install(signal, record, SA_RESTART);
  // A signal that ends the program (the break too) interrupts a call that
  // blocks (a write to a full pipe whose reader has stopped) instead of
  // letting it go on.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) install(signal, record, 0);
  // A program started with one of these ignored (nohup, a background job) keeps it ignored.
  for (int signal : stopSignals())
    if (signal != SIGTERM && signal != SIGHUP && !ignoredNow(signal)) install(signal, record, 0);
  // A read, write or setting of the terminal from the background returns at
  // once (no restart, which would raise the signal again and again), so that
  // the program can stop.
  if (!ignoredNow(SIGTSTP)) install(SIGTSTP, record, SA_RESTART);
  for (int signal : {SIGTTIN, SIGTTOU})
    if (!ignoredNow(signal)) install(signal, record, 0);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    install(signal, crash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
  return [former] {
    for (auto it = former->rbegin(); it != former->rend(); ++it) sigaction(it->first, &it->second, nullptr);
  };
}

std::function<void()> installStopRecorders(std::initializer_list<int> signals) {
  openWakePipe();
  auto former = std::make_shared<std::vector<std::pair<int, struct sigaction>>>();
  for (int signal : signals) {
    if (ignoredNow(signal)) continue;
    struct sigaction action {};
    action.sa_handler = recordStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    struct sigaction old {};
    if (sigaction(signal, &action, &old) == 0) former->emplace_back(signal, old);
  }
  return [former] {
    for (auto it = former->rbegin(); it != former->rend(); ++it) sigaction(it->first, &it->second, nullptr);
  };
}

namespace {
// Whether a handler set the flag since the last take; clears it.
bool takeFlag(volatile std::sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}
}  // namespace

int signalWakeDescriptor() { return gWakeRead; }

void drainSignalWake() {
  if (gWakeRead < 0) return;
  char buffer[64];
  while (::read(gWakeRead, buffer, sizeof buffer) > 0) {
  }
}

Readiness waitReady(int fd, short events, int timeoutMs) {
  pollfd fds[2] = {{fd, events, 0}, {gWakeRead, POLLIN, 0}};
  const int ready = ::poll(fds, gWakeRead >= 0 ? 2 : 1, timeoutMs);
  if (ready < 0) return errno == EINTR ? Readiness::Signalled : Readiness::Failed;
  if (ready == 0) return Readiness::TimedOut;
  if (fds[0].revents != 0) return Readiness::Ready;
  drainSignalWake();
  return Readiness::Signalled;
}

int recordedStopSignal() { return gStopSignal; }

bool endingSignalRecorded() { return gEnding != 0; }

bool breakRecorded() { return gBreak != 0; }

bool takeRecordedBreak() { return takeFlag(gBreak); }

bool takeRecordedResize() { return takeFlag(gResize); }

bool suspendRecorded() { return gSuspend != 0; }

bool takeRecordedSuspend() { return takeFlag(gSuspend); }

bool takeRecordedContinue() { return takeFlag(gContinue); }

void clearRecordedSignals() {
  gStopSignal = 0;
  gEnding = 0;
  gBreak = 0;
  gResize = 0;
  gSuspend = 0;
  gContinue = 0;
  drainSignalWake();
}

void armCrashRestore(int terminalFd, const termios* settings, int outputFd, std::string_view bytes) {
  gCrashArmed = 0;
  gCrashTerminalFd = terminalFd;
  gCrashHasSettings = settings != nullptr;
  if (settings != nullptr) gCrashSettings = *settings;
  gCrashOutputFd = outputFd;
  gCrashByteCount = std::min(bytes.size(), CRASH_BYTES_LIMIT);
  std::memcpy(gCrashBytes, bytes.data(), gCrashByteCount);
  gCrashArmed = 1;
}

void disarmCrashRestore() { gCrashArmed = 0; }

}  // namespace platform
