#include "textio/text_rules.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>

namespace textio {
namespace {

/// Significant digits of a decimal mantissa that count.
constexpr std::size_t MANTISSA_DIGITS = 18;
/// The largest exponent that the digits after an exponent letter give.
constexpr long EXPONENT_LIMIT = 32767;
/// The power of ten applied to the 18-digit mantissa is held within these.
constexpr long POWER_MIN = -346;
constexpr long POWER_MAX = 314;
/// A mantissa of at most this many digits is an exact double (below 2^53), and so
/// is every power of ten up to 10^EXACT_POWER.
constexpr std::size_t EXACT_DIGITS = 15;
constexpr long EXACT_POWER = 22;
constexpr double kExactPowers[EXACT_POWER + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isTypeMark(char c) { return c == '!' || c == '#' || c == '%' || c == '&'; }

/// Whether a character after a number's digits can still belong to it: a blank that
/// the reading passes over, the point, an exponent letter or a type mark.
bool continuesNumber(char c) {
  switch (c) {
    case ' ': case '\t': case '\n': case '\r': case '.':
    case 'E': case 'e': case 'D': case 'd':
    case '!': case '#': case '%': case '&': return true;
    default: return false;
  }
}

/// A cursor over the text that passes over the characters a decimal number may hold anywhere.
struct Scanner {
  std::string_view text;
  std::size_t pos = 0;

  bool atEnd() const { return pos >= text.size(); }
  char peek() const { return atEnd() ? '\0' : text[pos]; }
  void skipBlanks() {
    while (!atEnd() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
      ++pos;
  }
  // The next character after any blanks; the blanks are only taken up with it.
  char peekPastBlanks() const {
    Scanner ahead = *this;
    ahead.skipBlanks();
    return ahead.peek();
  }
};

/// Whether a whole-number value meets a "%" or "&" type mark.
bool meetsWholeMark(char mark, double value) {
  if (mark == '%') return value >= -32768.0 && value <= 32767.0;
  return value >= -2147483648.0 && value <= 2147483647.0;
}

NumberReading failed(Failure failure, std::size_t end, bool hasDigits) {
  NumberReading reading;
  reading.end = end;
  reading.hasDigits = hasDigits;
  reading.failure = failure;
  return reading;
}

// "&H", "&O" or "&" and digits; the scanner stands on the "&". No blanks here.
NumberReading readPrefixed(Scanner s) {
  ++s.pos;
  unsigned base = 8;
  if (char c = s.peek(); c == 'H' || c == 'h') {
    base = 16;
    ++s.pos;
  } else if (c == 'O' || c == 'o') {
    ++s.pos;
  }
  bool negative = false;
  if (s.peek() == '+' || s.peek() == '-') negative = s.text[s.pos++] == '-';

  uint64_t digits = 0;
  bool hasDigits = false;
  bool tooWide = false;
  for (;; ++s.pos) {
    char c = s.peek();
    unsigned d;
    if (isDigit(c)) d = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else if (base == 16 && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else break;
    if (d >= base) break;
    hasDigits = true;
    digits = digits * base + d;
    if (digits > 0xFFFFFFFFu) tooWide = true;
  }
  char mark = isTypeMark(s.peek()) ? s.text[s.pos++] : '\0';
  if (tooWide) return failed(Failure::Overflow, s.pos, hasDigits);  // more than 32 bits

  double value;
  if (digits <= 0xFFFF && mark != '&')
    value = digits >= 0x8000 ? static_cast<double>(digits) - 65536.0 : static_cast<double>(digits);
  else
    value = digits >= 0x80000000u ? static_cast<double>(digits) - 4294967296.0 : static_cast<double>(digits);
  if (negative) value = -value;

  if ((mark == '%' && (!hasDigits || digits > 0xFFFF)) || (mark == '&' && (!hasDigits || digits > 0x7FFFFFFF)))
    return failed(Failure::TypeMismatch, s.pos, hasDigits);
  return NumberReading{value, s.pos, hasDigits, std::nullopt};
}

// The decimal form: sign, mantissa, exponent and type mark, blanks passed over.
NumberReading readDecimal(Scanner s) {
  std::size_t end = s.pos;  // just after the last character that belongs to the number
  auto take = [&] { end = ++s.pos; };

  bool negative = false;
  if (char c = s.peekPastBlanks(); c == '+' || c == '-') {
    s.skipBlanks();
    negative = c == '-';
    take();
  }

  char significant[MANTISSA_DIGITS];  // at most 18 digits, the first not zero
  std::size_t digitCount = 0;
  uint64_t mantissa = 0;  // the same digits as a whole number
  long power = 0;         // the mantissa is significant * 10^power
  bool hasDigits = false, hasPoint = false, hasExponent = false;
  for (;;) {
    char c = s.peekPastBlanks();
    if (c == '.' && !hasPoint) {
      hasPoint = true;
    } else if (isDigit(c)) {
      hasDigits = true;
      if (digitCount == 0 && c == '0') {
        if (hasPoint) --power;  // a leading zero after the point
      } else if (digitCount < MANTISSA_DIGITS) {
        significant[digitCount++] = c;
        mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
        if (hasPoint) --power;
      } else if (!hasPoint) {
        ++power;  // an uncounted digit before the point still scales the value
      }
    } else {
      break;
    }
    s.skipBlanks();
    take();
  }

  long exponent = 0;
  if (char c = s.peekPastBlanks(); c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    hasExponent = true;
    s.skipBlanks();
    take();
    bool exponentNegative = false;
    if (char sign = s.peekPastBlanks(); sign == '+' || sign == '-') {
      exponentNegative = sign == '-';
      s.skipBlanks();
      take();
    }
    while (isDigit(s.peekPastBlanks())) {
      s.skipBlanks();
      exponent = std::min(exponent * 10 + (s.peek() - '0'), EXPONENT_LIMIT);
      take();
    }
    if (exponentNegative) exponent = -exponent;
  }

  char mark = '\0';
  if (isTypeMark(s.peekPastBlanks())) {
    s.skipBlanks();
    mark = s.peek();
    take();
  }

  double value = 0;
  if (digitCount > 0 && digitCount <= EXACT_DIGITS && power + exponent >= -EXACT_POWER &&
      power + exponent <= EXACT_POWER) {
    // The mantissa and the power of ten are both exact doubles: one multiplication
    // or division rounds correctly, as from_chars would.
    const long scale = power + exponent;
    value = static_cast<double>(mantissa);
    if (scale > 0) value *= kExactPowers[static_cast<std::size_t>(scale)];
    else if (scale < 0) value /= kExactPowers[static_cast<std::size_t>(-scale)];
  } else if (digitCount > 0) {
    // Scale as an 18-digit mantissa, hold the power, and let from_chars give
    // the correctly rounded double.
    const long padding = static_cast<long>(MANTISSA_DIGITS - digitCount);
    long applied = std::clamp(power + exponent - padding, POWER_MIN, POWER_MAX);
    char normal[MANTISSA_DIGITS + 8];
    std::copy(significant, significant + digitCount, normal);
    std::fill(normal + digitCount, normal + MANTISSA_DIGITS, '0');
    normal[MANTISSA_DIGITS] = 'e';
    auto [last, written] = std::to_chars(normal + MANTISSA_DIGITS + 1, normal + sizeof normal, applied);
    (void)written;
    auto [ptr, ec] = std::from_chars(normal, last, value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
      // Out of range is either below the smallest subnormal or beyond the largest double.
      if (applied + static_cast<long>(MANTISSA_DIGITS) > 0) return failed(Failure::Overflow, end, hasDigits);
      value = 0;
    }
    if (!(value < DBL_MAX)) return failed(Failure::Overflow, end, hasDigits);
  }
  if (negative && hasDigits) value = -value;

  if (mark == '%' || mark == '&') {
    if (!hasDigits || hasPoint || hasExponent || !meetsWholeMark(mark, value))
      return failed(Failure::TypeMismatch, end, hasDigits);
  }
  return NumberReading{value, end, hasDigits, std::nullopt};
}

}  // namespace

NumberReading textToNumber(std::string_view text) {
  Scanner s{text};
  while (!s.atEnd() && (s.peek() == ' ' || s.peek() == '\t' || s.peek() == '\n')) ++s.pos;
  if (s.peek() == '&') return readPrefixed(s);
  // Plain digits followed by nothing that could go on with the number (an answer, a
  // count, an item number) are that whole number, as the general reading gives it.
  if (std::size_t end = s.pos; isDigit(s.peek())) {
    uint64_t whole = 0;
    while (end < text.size() && isDigit(text[end]) && end - s.pos < EXACT_DIGITS)
      whole = whole * 10 + static_cast<uint64_t>(text[end++] - '0');
    const char next = end < text.size() ? text[end] : '\0';
    if (!isDigit(next) && !continuesNumber(next)) return NumberReading{static_cast<double>(whole), end, true, std::nullopt};
  }
  return readDecimal(s);
}

double textToNumberOrFail(std::string_view text, std::source_location where) {
  NumberReading reading = textToNumber(text);
  if (reading.failure) failProgram(*reading.failure, where);
  return reading.value;
}

std::optional<float> toSingle(double value) {
  // Halfway between FLT_MAX and 2^128 and beyond rounds to infinity.
  constexpr double SINGLE_LIMIT = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
  if (std::isnan(value)) return static_cast<float>(value);
  if (std::fabs(value) >= SINGLE_LIMIT) return std::nullopt;
  return static_cast<float>(value);
}

std::optional<int16_t> roundToInteger(double value) {
  if (!(value > -32769.0 && value < 32768.0)) return std::nullopt;
  double below = std::floor(value);
  double fraction = value - below;  // exact for magnitudes this small
  double nearest = below;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0)) nearest = below + 1;
  if (nearest < -32768.0 || nearest > 32767.0) return std::nullopt;
  return static_cast<int16_t>(nearest);
}

std::string firstCharacters(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, std::min(n, text.size())));
}

std::string characterFromCode(int code) { return std::string(1, static_cast<char>(code)); }

std::string repeatedCharacter(std::size_t n, std::string_view text) {
  if (text.empty()) return {};
  return std::string(n, text.front());
}

bool answersYes(std::string_view answer) {
  return !answer.empty() && (answer.front() == 'Y' || answer.front() == 'y');
}

}  // namespace textio
