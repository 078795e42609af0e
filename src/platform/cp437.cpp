/*
 * Translates between 8-bit screen codes and Unicode in both directions, from two constant tables
 * with the ASCII range computed between them. Output goes from code to code point to UTF-8, kept
 * ready for all 256 codes; input searches the same tables backwards, then a short list of
 * look-alikes. An entry's position is its code, so one inserted or moved shifts the codes after
 * it.
 */
#include "platform/cp437.h"

#include <array>
#include <string>

namespace platform {
namespace {

// The glyphs of codes 0 to 31 (the symbols of the display, 0 a blank) and
// 127 to 255; 32 to 126 are ASCII.
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Indexed by code - 127: code 127 is entry 0 and code 255 entry 128, which makes 129 entries.
constexpr std::array<char32_t, 129> kHigh = {
    0x2302,  // 127
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Characters that look like a glyph of the set and are typed for it.
struct Alias {
  char32_t codePoint;
  uint8_t code;
};
// Consulted last and for input only: 0x03B2 gives code 0xE1, but 0xE1 is still shown as 0x00DF.
constexpr std::array<Alias, 4> kAliases = {{
    {0x03B2, 0xE1},  // Greek beta for the German sharp s
    {0x03BC, 0xE6},  // Greek mu for the micro sign
    {0x2126, 0xEA},  // the ohm sign for omega
    {0x2208, 0xEE},  // element-of for epsilon
}};

struct GlyphTable {
  std::array<std::string, 256> utf8;
  GlyphTable() {
    for (int code = 0; code < 256; ++code) appendUtf8(cp437CodePoint(static_cast<uint8_t>(code)), utf8[code]);
  }
};

// Built on the first call, once even when several threads arrive together. The table is not
// changed afterwards, so the views cp437Glyph returns into its strings stay valid.
const GlyphTable& glyphTable() {
  static const GlyphTable table;
  return table;
}

}  // namespace

// Code 0xE1, for example, is 225 and reads entry 98 of kHigh, 0x00DF.
char32_t cp437CodePoint(uint8_t code) {
  if (code < 32) return kLow[code];
  if (code < 127) return code;
  return kHigh[code - 127];
}

std::string_view cp437Glyph(uint8_t code) { return glyphTable().utf8[code]; }

// Two code points can lead to one code: 0x7F is returned as 127 at once, while 0x2302 finds 127 as
// entry 0 of kHigh.
std::optional<uint8_t> cp437FromCodePoint(char32_t codePoint) {
  if (codePoint < 128) return static_cast<uint8_t>(codePoint);
  // Starts at 1 because entry 0 is the blank, and U+0020 has already been returned as code 32.
  for (int code = 1; code < 32; ++code)
    if (kLow[code] == codePoint) return static_cast<uint8_t>(code);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == codePoint) return static_cast<uint8_t>(127 + i);
  for (const Alias& alias : kAliases)
    if (alias.codePoint == codePoint) return alias.code;
  return std::nullopt;
}

// The first byte carries the length mark and the top bits, each later byte six more bits. 0x00E9
// takes two bytes: 0xC0 | 3 is 0xC3, and 0x80 | 0x29 is 0xA9. The range is not checked, so the
// caller must pass a valid code point.
void appendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace platform
