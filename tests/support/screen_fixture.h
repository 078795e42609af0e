#pragma once
// A text console over an in-memory display, for tests that read the screen cell by cell.

#include <string>

#include "platform/display.h"
#include "textio/text_console.h"

namespace testing_support {

/// Counts presents and keeps the whole transcript; shows nothing.
class CountingSink : public platform::DisplaySink {
 public:
  using platform::DisplaySink::present;
  void present(const platform::Display& display, std::string_view text) override {
    ++presents;
    bells = static_cast<int>(display.bells);
    transcript.append(text);
  }
  int presents = 0;
  int bells = 0;  ///< the bells sounded up to the last present
  std::string transcript;
};

/// An 80 by 25 screen (or another size) with its console.
struct ScreenFixture {
  explicit ScreenFixture(int rows = 25, int columns = 80) : display(rows, columns), console(display, sink) {}

  /// A row's text without its trailing blanks.
  std::string row(int r) const {
    std::string text = display.rowText(r);
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  platform::Display display;
  CountingSink sink;
  textio::TextConsole console;
};

}  // namespace testing_support
