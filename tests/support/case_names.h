#pragma once
// Readable, stable names for the cases of a parameterised test, and a printable form of a case's
// bytes for the test listing and failure messages, so that no name or listing holds raw bytes.

#include <cstdio>
#include <string>
#include <string_view>

namespace testsupport {

/// The text with printable ASCII kept and every other byte written as \xHH.
inline std::string printable(std::string_view text) {
  std::string out;
  for (const unsigned char c : text) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

/// A test name from the case's position and its text: each run of letters and digits a word,
/// words joined by "_", other printable bytes dropped, any other byte a word xHH; e.g. 3 and
/// "ab{Home}x" give "3_ab_Home_x". The position keeps names unique where two texts differ
/// only in punctuation or blanks. A text without letters or digits is "empty", "blanks" or
/// "symbols".
inline std::string caseName(std::size_t index, std::string_view text) {
  constexpr std::size_t kLimit = 60;
  std::string name = std::to_string(index);
  bool newWord = true;
  for (const unsigned char c : text) {
    if (name.size() >= kLimit) break;
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (alnum) {
      if (newWord) name += '_';
      name += static_cast<char>(c);
      newWord = false;
    } else if (c < 32 || c >= 127) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "x%02X", c);
      name += '_';
      name += hex;
      newWord = true;
    } else {
      newWord = true;
    }
  }
  // A text without a word is named by what it holds.
  if (name == std::to_string(index)) {
    name += text.empty() ? "_empty" : text.find_first_not_of(' ') == std::string_view::npos ? "_blanks" : "_symbols";
  }
  return name;
}

}  // namespace testsupport
