#pragma once
// Code page 437, the character set of the screen: the glyph each 8-bit code
// shows, as UTF-8, and the code that a typed Unicode character stands for.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

/// The UTF-8 text of the glyph that code page 437 shows for a code; codes 0
/// and 32 are a blank, 1 to 31 the symbols and 127 the house.
std::string_view cp437Glyph(uint8_t code);

/// The Unicode code point of the glyph of a code (0 gives a blank, U+0020).
char32_t cp437CodePoint(uint8_t code);

/// The code whose glyph is the code point; empty when code page 437 has no
/// such character. Code points below 128 are their own codes.
std::optional<uint8_t> cp437FromCodePoint(char32_t codePoint);

/// Appends the UTF-8 form of a code point.
void appendUtf8(char32_t codePoint, std::string& out);

}  // namespace platform
