/*
 * Turns names and numbers into text for terminals, messages, CSV, JSON and HTML. Most of the name
 * functions go through codePoints, which reads the bytes as UTF-8 or, failing that, as code page
 * 437, and each then treats control characters and special characters as its target needs. The
 * functions keep no state between calls. csvTextField does the full work for a CSV field, and
 * appendCsvText is a shortcut in front of it that must give the same result.
 */
#include "batch/common/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "core/hex.h"
#include "platform/cp437.h"

namespace batch {

namespace {

// Decodes valid UTF-8 into code points; false on any invalid, overlong or surrogate form.
bool decodeUtf8(std::string_view bytes, std::vector<char32_t>& out) {
  for (std::size_t i = 0; i < bytes.size();) {
    // The leads 0xC0 and 0xC1 are refused because they could only start overlong forms, which is
    // why the check further down tests just the lengths three and four.
    const auto lead = static_cast<unsigned char>(bytes[i]);
    int length = 0;
    char32_t point = 0;
    if (lead < 0x80) { length = 1; point = lead; }
    else if (lead >= 0xC2 && lead <= 0xDF) { length = 2; point = lead & 0x1Fu; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; point = lead & 0x0Fu; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; point = lead & 0x07u; }
    else return false;
    // A sequence cut off by the end of the text makes the whole text invalid.
    if (i + static_cast<std::size_t>(length) > bytes.size()) return false;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3Fu);
    }
    if ((length == 3 && point < 0x800) || (length == 4 && (point < 0x10000 || point > 0x10FFFF)) ||
        (point >= 0xD800 && point <= 0xDFFF))
      return false;
    out.push_back(point);
    i += static_cast<std::size_t>(length);
  }
  return true;
}

// The choice holds for the whole text: a single invalid byte makes every byte from 0x80 up read as
// code page 437, even those that form valid UTF-8. The clear drops the points decoded before the
// failure.
std::vector<char32_t> codePoints(std::string_view bytes) {
  std::vector<char32_t> points;
  if (decodeUtf8(bytes, points)) return points;
  points.clear();
  for (char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    points.push_back(code < 0x80 ? code : platform::cp437CodePoint(code));
  }
  return points;
}

bool isControl(char32_t point) { return point < 0x20 || point == 0x7F || (point >= 0x80 && point < 0xA0); }

}  // namespace

// A float has at most 39 digits before the point, so the buffer has ample room for the few
// decimals asked for here.
std::string fixedNumber(float value, int decimals) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

std::string padLeft(std::string_view text, std::size_t width) {
  std::string padded(text.size() < width ? width - text.size() : 0, ' ');
  return padded.append(text);
}

std::string padRight(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

std::string fixedOrNone(std::optional<float> value) { return value ? fixedNumber(*value, 2) : "n/a"; }

std::string utf8Text(std::string_view bytes) {
  // ASCII is the same bytes in UTF-8 (the usual patient code and path).
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::string(bytes);
  std::string out;
  for (char32_t point : codePoints(bytes)) platform::appendUtf8(point, out);
  return out;
}

// Line feeds and tabs become glyphs as well, so a name cannot break a message's line. Code points
// 0x80 to 0x9F become "?".
std::string terminalText(std::string_view bytes) {
  std::string out;
  for (char32_t point : codePoints(bytes)) {
    if (point < 0x20 || point == 0x7F)
      out += platform::cp437Glyph(static_cast<uint8_t>(point));
    else if (isControl(point))
      out += '?';
    else
      platform::appendUtf8(point, out);
  }
  return out;
}

std::string excerpt(std::string_view bytes) {
  // Only the bytes that can make the excerpt are decoded (four per character at
  // most), cut before a character that the cut would split.
  std::size_t end = std::min(bytes.size(), 4 * EXCERPT_LENGTH + 4);
  // A split character would make the whole excerpt invalid UTF-8 and so read as code page 437.
  // With 0xE2 0x82 as the last two of the 164 bytes, lead steps back to 163 and end becomes 162.
  if (end < bytes.size()) {
    std::size_t lead = end;
    while (lead > end - 4 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead > 0 && static_cast<unsigned char>(bytes[lead - 1]) >= 0xC0) end = lead - 1;
  }
  std::string out;
  std::size_t shown = 0;
  for (char32_t point : codePoints(bytes.substr(0, end))) {
    // The 41st character is never shown; it only proves that the text goes on.
    if (shown++ == EXCERPT_LENGTH) return out + "...";
    switch (point) {
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (isControl(point)) {
          core::appendByteEscape(out, "\\x", static_cast<unsigned char>(point), true);
        } else {
          platform::appendUtf8(point, out);
        }
    }
  }
  // Reached with bytes left over when the cut part held no more than 40 characters, for example 40
  // of four bytes each.
  if (end < bytes.size()) out += "...";
  return out;
}

std::string csvTextField(std::string_view bytes, std::size_t* replaced) {
  std::string text;
  if (std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto code = static_cast<unsigned char>(c);
        return code < 0x20 || code >= 0x7F;
      })) {
    const std::vector<char32_t> points = codePoints(bytes);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const char32_t point = points[i];
      // A CR is kept only as part of a CR LF pair; a lone one could return the cursor and
      // overwrite the line when the file is printed.
      const bool kept = point == '\t' || point == '\n' || (point == '\r' && i + 1 < points.size() && points[i + 1] == '\n');
      if (isControl(point) && !kept) {
        text += "\xEF\xBF\xBD";
        if (replaced) ++*replaced;
      } else {
        platform::appendUtf8(point, text);
      }
    }
  } else {
    text.assign(bytes);
  }
  // The guard goes in before the quoting, so that it ends up inside the quotes: -5,2 becomes
  // "'-5,2".
  if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' || text[0] == '\t' ||
                        text[0] == '\r'))
    text.insert(0, 1, '\'');
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

void appendCsvText(std::string& out, std::string_view bytes, std::size_t* replaced) {
  // Most fields (codes, paths, numbers) are printable ASCII that needs neither
  // quotes nor the formula guard: they are their own text.
  static constexpr std::array<bool, 256> PLAIN = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x7F; ++c) plain[static_cast<std::size_t>(c)] = c != ',' && c != '"';
    return plain;
  }();
  bool plain = true;
  for (const char c : bytes) plain &= PLAIN[static_cast<unsigned char>(c)];
  // A leading tab or CR needs no test here: neither is in PLAIN, so such a field goes to
  // csvTextField anyway.
  const bool guarded = !bytes.empty() && (bytes[0] == '=' || bytes[0] == '+' || bytes[0] == '-' || bytes[0] == '@');
  if (plain && !guarded) out += bytes;
  else out += csvTextField(bytes, replaced);
}

// An apostrophe before any other character belongs to the text and stays, as in 'tis.
std::string_view unguardedField(std::string_view field) {
  if (field.size() >= 2 && field[0] == '\'' &&
      (field[1] == '=' || field[1] == '+' || field[1] == '-' || field[1] == '@' || field[1] == '\t' || field[1] == '\r'))
    field.remove_prefix(1);
  return field;
}

std::string csvNumberField(std::optional<float> value) { return value ? shortestNumber(*value) : std::string(); }

std::string jsonString(std::string_view bytes) {
  std::string out = "\"";
  for (char c : utf8Text(bytes)) {
    const auto code = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (code < 0x20 || code == 0x7F) {
          core::appendByteEscape(out, "\\u00", code);
        } else {
          out += c;
        }
    }
  }
  return out + '"';
}

std::string jsonNumber(std::optional<float> value) {
  std::string text;
  appendJsonNumber(text, value);
  return text;
}

void appendJsonNumber(std::string& out, std::optional<float> value) {
  // JSON has no notation for infinity or NaN, so they become null like a missing value.
  if (!value || !std::isfinite(*value)) out += "null";
  else appendShortest(out, *value);
}

// Line feeds and tabs turn into glyphs too, so the text keeps no line breaks. Bytes that are not
// valid UTF-8 come out as their code page 437 characters.
std::string htmlText(std::string_view bytes) {
  std::string out;
  for (char32_t point : codePoints(bytes)) {
    switch (point) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        // Control characters are not allowed in HTML text: their glyphs stand in.
        if (point < 0x20 || point == 0x7F) out += platform::cp437Glyph(static_cast<uint8_t>(point));
        else if (isControl(point)) out += "\xEF\xBF\xBD";
        else platform::appendUtf8(point, out);
    }
  }
  return out;
}

}  // namespace batch
