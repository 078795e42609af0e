#pragma once
// The keyboard on a file descriptor: a terminal in raw mode, or a pipe or
// file whose bytes are the keys.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"

namespace platform {

/// The decoder options for an input: on a terminal its erase character
/// (termios VERASE) and whether it sends UTF-8; piped bytes otherwise.
KeyDecoderOptions keyDecoderOptionsFor(int fd, bool utf8Terminal);

/// A KeySource that reads fd (not owned), waits with poll and keeps the keys
/// typed ahead in order. The signals recorded by installSignalRecorders()
/// reach it: SIGINT as Key::Break, SIGTERM, SIGHUP and the other stop signals
/// as the end Terminated, the job-control signals as its suspend and continue actions.
/// A terminal that hangs up ends it as Terminated by SIGHUP.
class PosixKeySource : public KeySource {
 public:
  PosixKeySource(int fd, KeyDecoderOptions options);

  bool keyWaiting() override;
  std::optional<KeyEvent> nextKey() override;
  KeyboardEnd endReason() const override { return endReason_; }
  int terminationSignal() const override { return terminationSignal_; }
  void discardTypedAhead() override;
  bool isTerminal() const override { return options_.terminal; }
  /// Runs action when a wait for a key finds that the terminal changed its size.
  void setResizeAction(std::function<void()> action) { resizeAction_ = std::move(action); }
  /// Runs action, which stops the program, when SIGTSTP, SIGTTIN or SIGTTOU
  /// came; without one the program stops as it is.
  void setSuspendAction(std::function<void()> action) { suspendAction_ = std::move(action); }
  /// Runs action when SIGCONT came (the program goes on after a stop).
  void setContinueAction(std::function<void()> action) { continueAction_ = std::move(action); }
  /// Runs action before the wait blocks for input that has not come yet.
  void setBeforeWaitAction(std::function<void()> action) { beforeWaitAction_ = std::move(action); }

 private:
  /// Waits up to timeoutMs (-1 for ever) for bytes or a signal and decodes
  /// what came; returns whether the wait ran out.
  bool readAvailable(int64_t timeoutMs);
  void append(const std::vector<KeyEvent>& keys);
  bool signalPending();

  int fd_;
  KeyDecoderOptions options_;
  KeyDecoder decoder_;
  std::deque<KeyEvent> queue_;
  bool inputEnded_ = false;
  bool hungUp_ = false;  ///< the input terminal hung up
  KeyboardEnd endReason_ = KeyboardEnd::EndOfInput;
  int terminationSignal_ = 0;
  std::function<void()> resizeAction_;
  std::function<void()> suspendAction_;
  std::function<void()> continueAction_;
  std::function<void()> beforeWaitAction_;
};

}  // namespace platform
