#pragma once
// Turns the bytes that a terminal or a pipe sends into key events. A pure
// state machine: the caller feeds bytes with the time they arrived and asks
// for the time-out of a pending sequence, so no clock is read here.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace platform {

/// How long a lone Esc waits for the rest of a sequence, in milliseconds.
inline constexpr int64_t ESCAPE_WAIT_MS = 50;

/// What the bytes come from.
struct KeyDecoderOptions {
  bool terminal = true;  ///< a terminal: escape sequences and UTF-8; else piped bytes
  int eraseByte = 127;   ///< the terminal's erase character (termios VERASE), -1 for none
  bool utf8 = false;     ///< the terminal sends UTF-8
};

/// The decoder of one input.
class KeyDecoder {
 public:
  explicit KeyDecoder(KeyDecoderOptions options = {});

  /// Takes one byte that arrived at nowMs; returns the keys it completes. A
  /// pending sequence older than the wait is first given as its own keys.
  std::vector<KeyEvent> feed(uint8_t byte, int64_t nowMs);
  /// As feed, adding the keys to the end of out.
  void feedInto(uint8_t byte, int64_t nowMs, std::vector<KeyEvent>& out);
  /// Gives a pending sequence as keys when the wait has passed at nowMs.
  std::vector<KeyEvent> timeout(int64_t nowMs);
  /// Gives a pending sequence as keys now (the input has ended).
  std::vector<KeyEvent> flush();
  /// Whether bytes are held for a sequence not yet complete.
  bool pending() const { return !held_.empty(); }
  /// Milliseconds from nowMs until the pending sequence times out; -1 when
  /// nothing is pending, 0 when the wait has passed.
  int64_t msUntilTimeout(int64_t nowMs) const;
  /// Forgets held bytes and the line-end state.
  void reset();

 private:
  void take(uint8_t byte, std::vector<KeyEvent>& out);
  void start(uint8_t byte, std::vector<KeyEvent>& out);
  void continueEscape(uint8_t byte, std::vector<KeyEvent>& out);
  void continueUtf8(uint8_t byte, std::vector<KeyEvent>& out);
  void giveHeld(std::vector<KeyEvent>& out);

  KeyDecoderOptions options_;
  std::string held_;        ///< bytes of an escape or UTF-8 sequence so far
  int64_t lastByteMs_ = 0;  ///< when the last held byte arrived
  bool afterCarriageReturn_ = false;
};

/// Decodes a whole complete sequence of bytes at once, as if typed together.
std::vector<KeyEvent> decodeKeys(std::string_view bytes, KeyDecoderOptions options = {});

}  // namespace platform
