#pragma once
// Letter case of ASCII text, as names, commands and headers are compared:
// bytes outside A to Z and a to z are left as they are.

#include <string>
#include <string_view>

namespace core {

/// The upper-case form of an ASCII letter; any other byte unchanged.
constexpr char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/// The lower-case form of an ASCII letter; any other byte unchanged.
constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// A text with its ASCII letters in lower case.
inline std::string lowerAsciiText(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = lowerAscii(c);
  return lower;
}

/// Whether two texts are the same but for the case of their ASCII letters.
constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  return true;
}

}  // namespace core
