#pragma once
// Hexadecimal digits: the escape of a control byte in a message, a log line or
// a JSON string, and the hexadecimal form of keys and identifiers.

#include <string>
#include <string_view>

namespace core {

/// The digits in lower case, the form of keys and identifiers.
inline constexpr std::string_view HEX_DIGITS = "0123456789abcdef";

/// Appends a byte as two hexadecimal digits, in lower case or in upper case.
inline void appendHexByte(std::string& out, unsigned char byte, bool upper = false) {
  static constexpr std::string_view UPPER = "0123456789ABCDEF";
  const std::string_view digits = upper ? UPPER : HEX_DIGITS;
  out += digits[byte >> 4];
  out += digits[byte & 15];
}

/// Appends the escape of a byte: its prefix ("\\x", "\\u00"), then the byte in two digits.
inline void appendByteEscape(std::string& out, std::string_view prefix, unsigned char byte, bool upper = false) {
  out += prefix;
  appendHexByte(out, byte, upper);
}

}  // namespace core
