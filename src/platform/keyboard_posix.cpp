#include "platform/keyboard_posix.h"

#include <cerrno>
#include <chrono>
#include <csignal>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/signals_posix.h"

namespace platform {
namespace {

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

KeyDecoderOptions keyDecoderOptionsFor(int fd, bool utf8Terminal) {
  KeyDecoderOptions options;
  options.terminal = ::isatty(fd) == 1;
  options.utf8 = options.terminal && utf8Terminal;
  options.eraseByte = -1;
  termios settings{};
  if (options.terminal && ::tcgetattr(fd, &settings) == 0 && settings.c_cc[VERASE] != _POSIX_VDISABLE)
    options.eraseByte = settings.c_cc[VERASE];
  else if (options.terminal)
    options.eraseByte = 127;
  return options;
}

PosixKeySource::PosixKeySource(int fd, KeyDecoderOptions options)
    : fd_(fd), options_(options), decoder_(options) {}

bool PosixKeySource::signalPending() {
  return hungUp_ || recordedStopSignal() != 0 || breakRecorded() || suspendRecorded();
}

bool PosixKeySource::keyWaiting() {
  if (signalPending()) return true;
  if (queue_.empty() && !inputEnded_) {
    readAvailable(0);
    append(decoder_.timeout(nowMs()));
  }
  return !queue_.empty();
}

std::optional<KeyEvent> PosixKeySource::nextKey() {
  for (;;) {
    // A request to stop goes before the keys typed ahead, and so does a break.
    // A terminal that hung up is a SIGHUP that may not come (the shell that
    // would send it may trap it or die later): the same end, without a race.
    int signal = recordedStopSignal();
    if (signal == 0 && hungUp_) signal = SIGHUP;
    if (signal != 0) {
      endReason_ = KeyboardEnd::Terminated;
      terminationSignal_ = signal;
      return std::nullopt;
    }
    // A stop goes before the keys typed ahead; the line being typed stays as it is.
    if (takeRecordedSuspend()) {
      if (suspendAction_) suspendAction_(); else ::raise(SIGSTOP);
      continue;
    }
    if (takeRecordedContinue()) {
      if (continueAction_) continueAction_();
      continue;
    }
    if (takeRecordedBreak()) return namedKey(Key::Break);
    if (!queue_.empty()) {
      KeyEvent key = queue_.front();
      queue_.pop_front();
      return key;
    }
    if (inputEnded_) {
      append(decoder_.flush());
      if (!queue_.empty()) continue;
      endReason_ = KeyboardEnd::EndOfInput;
      return std::nullopt;
    }
    // The screen is drawn again before the wait, so that it is right while the user looks.
    if (resizeAction_ && takeRecordedResize()) resizeAction_();
    if (readAvailable(decoder_.msUntilTimeout(nowMs()))) append(decoder_.timeout(nowMs()));
  }
}

void PosixKeySource::discardTypedAhead() {
  if (options_.terminal) {
    ::tcflush(fd_, TCIFLUSH);
    decoder_.reset();
  }
  queue_.clear();
}

bool PosixKeySource::readAvailable(int64_t timeoutMs) {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {signalWakeDescriptor(), POLLIN, 0}};
  int ready = 0;
  if (timeoutMs != 0 && beforeWaitAction_) {
    // Only a wait that blocks runs the action: input already there is read at once.
    ready = ::poll(fds, 2, 0);
    if (ready == 0) beforeWaitAction_();
  }
  if (ready == 0) ready = ::poll(fds, 2, static_cast<int>(timeoutMs));
  if (ready == 0) return true;
  if (ready < 0) return false;  // interrupted: the caller looks at the signals again
  if (fds[1].revents != 0) drainSignalWake();
  if (fds[0].revents == 0) return false;
  char buffer[256];
  ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n > 0) {
    int64_t now = nowMs();
    std::vector<KeyEvent> keys;
    keys.reserve(static_cast<std::size_t>(n));
    for (ssize_t i = 0; i < n; ++i) decoder_.feedInto(static_cast<uint8_t>(buffer[i]), now, keys);
    append(keys);
    return false;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  inputEnded_ = true;
  // A terminal in raw mode ends only by hanging up: it reads 0 or EIO and
  // polls POLLHUP (a Ctrl-D of a canonical terminal reads 0 without it).
  if (options_.terminal && (n < 0 || (fds[0].revents & POLLHUP) != 0)) hungUp_ = true;
  return false;
}

void PosixKeySource::append(const std::vector<KeyEvent>& keys) { queue_.insert(queue_.end(), keys.begin(), keys.end()); }

}  // namespace platform
