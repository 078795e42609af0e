// The print spooler through the host's `lp` command. Each job is one `lp`
// started with no arguments (the default destination), its standard input a
// pipe that receives the job's bytes, its standard output thrown away and its
// messages read from a pipe, so that none of them reach the screen.

#include "platform/spooler.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/signals_posix.h"

extern char** environ;

namespace platform {
namespace {

// Enough of lp's messages to tell why it refused a job.
constexpr std::size_t MESSAGE_KEEP = 4096;

// How often a wait looks whether lp has ended, where the host gives no
// descriptor for the process.
constexpr int EXIT_CHECK_MS = 20;

struct Job {
  pid_t pid = -1;
  int input = -1;     // our end of lp's standard input
  int messages = -1;  // our end of lp's standard error; -1 once it closed
  std::string messageText;
};

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A descriptor that becomes readable when the process ends; -1 where the host has none.
int processDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#endif
  (void)pid;
  return -1;
}

// A wait on lp that ends without progress or at a signal that ends the
// program. Only a signal that comes during the wait counts: one that came
// before it is the ending's, and the ending still hands its job over.
class SpoolerWait {
 public:
  explicit SpoolerWait(int stallLimitMs)
      : stallLimitMs_(stallLimitMs), stopBefore_(recordedStopSignal()), deadline_(nowMs() + stallLimitMs) {}

  void progressed() { deadline_ = nowMs() + stallLimitMs_; }
  // The poll timeout until the stall limit, at most maxMs (-1: no other limit).
  int timeoutMs(int maxMs = -1) const {
    const int64_t left = std::max<int64_t>(0, deadline_ - nowMs());
    return static_cast<int>(maxMs >= 0 ? std::min<int64_t>(left, maxMs) : left);
  }
  bool stalled() const { return nowMs() >= deadline_; }
  // After the wake descriptor woke the poll: the signal to act on, 0 for none.
  int interruption() {
    drainSignalWake();
    if (stopBefore_ == 0 && recordedStopSignal() != 0) return recordedStopSignal();
    if (takeRecordedBreak()) return SIGINT;
    return 0;
  }

 private:
  int stallLimitMs_;
  int stopBefore_;
  int64_t deadline_;
};

// Stops lp and everything it started (its own process group), and reaps it.
void killJob(Job& job) {
  if (job.pid > 0) {
    ::kill(-job.pid, SIGKILL);
    ::kill(job.pid, SIGKILL);
    while (::waitpid(job.pid, nullptr, 0) < 0 && errno == EINTR) {}
    job.pid = -1;
  }
}

void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A write that fails with EPIPE instead of raising SIGPIPE, without touching
// the process's own SIGPIPE disposition: the signal is blocked for the write
// and a SIGPIPE that the write raised is taken off the pending set.
ssize_t writeWithoutSigpipe(int fd, const char* data, std::size_t size) {
  sigset_t pipeSet, oldMask, pending;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  sigprocmask(SIG_BLOCK, &pipeSet, &oldMask);
  const ssize_t written = ::write(fd, data, size);
  const int error = errno;
  if (written < 0 && error == EPIPE && !wasPending) {
    const timespec zero{0, 0};
    while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {}
  }
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  errno = error;
  return written;
}

// Reads what lp has said so far; closes the pipe at its end.
void drainMessages(Job& job) {
  char buffer[512];
  while (job.messages >= 0) {
    const ssize_t got = ::read(job.messages, buffer, sizeof buffer);
    if (got > 0) {
      const std::size_t room = MESSAGE_KEEP - std::min(MESSAGE_KEEP, job.messageText.size());
      job.messageText.append(buffer, std::min(room, static_cast<std::size_t>(got)));
    } else if (got == 0) {
      closeIfOpen(job.messages);
    } else if (errno == EINTR) {
      continue;
    } else {
      if (errno != EAGAIN && errno != EWOULDBLOCK) closeIfOpen(job.messages);
      return;
    }
  }
}

// lp says "no default destination", "The printer or class does not exist" or
// "scheduler not responding" when there is no printer to take the job.
bool saysNoPrinter(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text.find("destination") != std::string::npos ||
         text.find("does not exist") != std::string::npos ||
         text.find("scheduler not responding") != std::string::npos;
}

// The program's environment for lp, with its messages in English so that a
// refusal can be told apart whatever the user's language.
std::vector<std::string> spoolerEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (text.starts_with("LC_ALL=") || text.starts_with("LANGUAGE=")) continue;
    entries.emplace_back(text);
  }
  entries.emplace_back("LC_ALL=C");
  return entries;
}

// How lp's exit status tells that it took the job.
SpoolStatus statusOf(const Job& job, int status) {
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    if (code == 0) return SpoolStatus::Ok;
    // 126 and 127: a wrapper found lp but could not run it.
    if (code == 126 || code == 127) return SpoolStatus::NotStarted;
    if (saysNoPrinter(job.messageText)) return SpoolStatus::NoDestination;
  }
  return SpoolStatus::Refused;
}

// Ends lp's input, waits for it and tells how it took the job. An lp that
// does not end is stopped: after the stall limit, or at a signal.
SpoolStatus endJob(Job& job, int stallLimitMs, int& interruptingSignal) {
  closeIfOpen(job.input);
  SpoolerWait wait(stallLimitMs);
  const int exited = processDescriptor(job.pid);
  SpoolStatus result = SpoolStatus::Ok;
  for (;;) {
    int status = 0;
    const pid_t waited = ::waitpid(job.pid, &status, WNOHANG);
    if (waited == job.pid) {
      drainMessages(job);  // what it said before it ended
      result = statusOf(job, status);
      break;
    }
    // Without a status (children reaped elsewhere) the job is taken as handed over.
    if (waited < 0 && errno != EINTR) break;
    pollfd watched[3] = {{signalWakeDescriptor(), POLLIN, 0}, {job.messages, POLLIN, 0}, {exited, POLLIN, 0}};
    const int ready = ::poll(watched, 3, wait.timeoutMs(exited >= 0 ? -1 : EXIT_CHECK_MS));
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && watched[0].revents != 0) {
      if (const int signal = wait.interruption(); signal != 0) {
        interruptingSignal = signal;
        killJob(job);
        result = SpoolStatus::Interrupted;
        break;
      }
    }
    if (ready > 0 && job.messages >= 0 && watched[1].revents != 0) {
      const std::size_t before = job.messageText.size();
      const bool open = job.messages >= 0;
      drainMessages(job);
      if (job.messageText.size() != before || open != (job.messages >= 0)) wait.progressed();
    }
    if (wait.stalled()) {
      killJob(job);
      result = SpoolStatus::TimedOut;
      break;
    }
  }
  if (exited >= 0) ::close(exited);
  closeIfOpen(job.messages);
  job.pid = -1;
  return result;
}

class PosixSpooler : public Spooler {
 public:
  explicit PosixSpooler(int stallLimitMs) : stallLimitMs_(stallLimitMs) {}
  ~PosixSpooler() override {
    // Whatever is still open is handed over: nothing printed is lost.
    int ignored = 0;
    for (auto& entry : jobs_) endJob(entry.second, stallLimitMs_, ignored);
  }

  int interruptingSignal() const override { return interruptingSignal_; }

  JobStart startJob() override {
    int input[2], messages[2];
    if (::pipe2(input, O_CLOEXEC) != 0) return {{}, SpoolStatus::NotStarted};
    if (::pipe2(messages, O_CLOEXEC) != 0) {
      ::close(input[0]);
      ::close(input[1]);
      return {{}, SpoolStatus::NotStarted};
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, messages[1], STDERR_FILENO);

    // lp gets default signal handling and its own process group, so that a
    // key or hang-up meant for this program does not cut a job short.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                             POSIX_SPAWN_SETPGROUP));

    char name[] = "lp";
    char* argv[] = {name, nullptr};
    std::vector<std::string> environment = spoolerEnvironment();
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, name, &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    ::close(messages[1]);
    if (spawned != 0) {
      ::close(input[1]);
      ::close(messages[0]);
      return {{}, SpoolStatus::NotStarted};
    }

    ::fcntl(input[1], F_SETFL, ::fcntl(input[1], F_GETFL) | O_NONBLOCK);
    ::fcntl(messages[0], F_SETFL, ::fcntl(messages[0], F_GETFL) | O_NONBLOCK);
    const int id = nextId_++;
    jobs_[id] = Job{pid, input[1], messages[0], {}};
    return {PrintJob{id}, SpoolStatus::Ok};
  }

  SpoolStatus writeJob(PrintJob handle, std::string_view bytes) override {
    auto found = jobs_.find(handle.id);
    if (found == jobs_.end()) return SpoolStatus::WriteFailed;
    Job& job = found->second;
    // Both pipes are watched, so that lp's messages never fill their pipe
    // while this side waits for lp to read.
    SpoolerWait wait(stallLimitMs_);
    while (!bytes.empty()) {
      pollfd watched[3] = {{job.input, POLLOUT, 0}, {signalWakeDescriptor(), POLLIN, 0}, {job.messages, POLLIN, 0}};
      const int ready = ::poll(watched, job.messages >= 0 ? 3 : 2, wait.timeoutMs());
      if (ready < 0) {
        if (errno == EINTR) continue;
        return abandon(found);
      }
      if (watched[1].revents != 0) {
        if (const int signal = wait.interruption(); signal != 0) return giveUp(found, SpoolStatus::Interrupted, signal);
      }
      if (job.messages >= 0 && watched[2].revents != 0) drainMessages(job);
      if (watched[0].revents == 0) {
        if (wait.stalled()) return giveUp(found, SpoolStatus::TimedOut, 0);
        continue;
      }
      const ssize_t written = writeWithoutSigpipe(job.input, bytes.data(), bytes.size());
      if (written >= 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
        wait.progressed();
      } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
        return abandon(found);
      }
    }
    return SpoolStatus::Ok;
  }

  SpoolStatus finishJob(PrintJob handle) override {
    auto found = jobs_.find(handle.id);
    if (found == jobs_.end()) return SpoolStatus::Ok;
    const SpoolStatus status = endJob(found->second, stallLimitMs_, interruptingSignal_);
    jobs_.erase(found);
    return status;
  }

 private:
  // The wait ended without lp: it is stopped and the job is over.
  SpoolStatus giveUp(std::map<int, Job>::iterator found, SpoolStatus status, int signal) {
    interruptingSignal_ = signal;
    killJob(found->second);
    closeIfOpen(found->second.input);
    closeIfOpen(found->second.messages);
    jobs_.erase(found);
    return status;
  }

  // A write failed (lp went away): the job is over. An lp that could not run
  // or found no printer is said so; any other end is a failed write.
  SpoolStatus abandon(std::map<int, Job>::iterator found) {
    const SpoolStatus ended = endJob(found->second, stallLimitMs_, interruptingSignal_);
    jobs_.erase(found);
    if (ended == SpoolStatus::NotStarted || ended == SpoolStatus::NoDestination || ended == SpoolStatus::TimedOut ||
        ended == SpoolStatus::Interrupted)
      return ended;
    return SpoolStatus::WriteFailed;
  }

  std::map<int, Job> jobs_;
  int nextId_ = 1;
  int stallLimitMs_;
  int interruptingSignal_ = 0;
};

}  // namespace

std::unique_ptr<Spooler> makePosixSpooler(int stallLimitMs) { return std::make_unique<PosixSpooler>(stallLimitMs); }

}  // namespace platform
