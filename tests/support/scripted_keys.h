#pragma once
// A keyboard that plays back a script of keys, for tests.

#include <deque>
#include <string_view>

#include "platform/keyboard.h"

namespace testing_support {

/// Plays back keys in order; runs dry with EndOfInput.
class ScriptedKeys : public platform::KeySource {
 public:
  /// Adds each byte of a text as a character key.
  ScriptedKeys& type(std::string_view text) {
    for (char c : text) keys_.push_back(platform::characterKey(static_cast<uint8_t>(c)));
    return *this;
  }
  /// Adds a text and Enter.
  ScriptedKeys& line(std::string_view text) { return type(text).type("\r"); }
  /// Adds a named key.
  ScriptedKeys& press(platform::KeyEvent key) {
    keys_.push_back(key);
    return *this;
  }

  bool keyWaiting() override { return !keys_.empty(); }
  std::optional<platform::KeyEvent> nextKey() override {
    if (keys_.empty()) return std::nullopt;
    platform::KeyEvent key = keys_.front();
    keys_.pop_front();
    ++keysRead;
    return key;
  }
  void discardTypedAhead() override {
    discarded += static_cast<int>(keys_.size());
    keys_.clear();
  }
  bool isTerminal() const override { return terminal; }

  bool terminal = false;
  int keysRead = 0;
  int discarded = 0;

 private:
  std::deque<platform::KeyEvent> keys_;
};

}  // namespace testing_support
