#include "core/number_rule.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>

namespace core {
namespace {

/// Significant digits of a decimal mantissa that count.
constexpr std::size_t MANTISSA_DIGITS = 18;
/// The largest exponent that the digits after an exponent letter give.
constexpr long EXPONENT_LIMIT = 32767;
/// The power of ten applied to the 18-digit mantissa is held within these.
constexpr long long POWER_MIN = -346;
constexpr long long POWER_MAX = 314;
/// A mantissa of at most this many digits is an exact double (below 2^53), and so
/// is every power of ten up to 10^EXACT_POWER.
constexpr std::size_t EXACT_DIGITS = 15;
constexpr long long EXACT_POWER = 22;
constexpr const double* EXACT_POWERS = EXACT_POWERS_OF_TEN;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isTypeMark(char c) { return c == '!' || c == '#' || c == '%' || c == '&'; }

/// The characters that the decimal form passes over anywhere.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// The characters passed over before a number of either form.
bool isLeadBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

/// Whether a character after a number's digits can still belong to it: a blank that
/// the reading passes over, the point, an exponent letter or a type mark.
bool continuesNumber(char c) {
  return isBlank(c) || c == '.' || c == 'E' || c == 'e' || c == 'D' || c == 'd' || isTypeMark(c);
}

/// Whether a whole-number value meets a "%" or "&" type mark.
bool meetsWholeMark(char mark, double value) {
  if (mark == '%') return value >= -32768.0 && value <= 32767.0;
  return value >= -2147483648.0 && value <= 2147483647.0;
}

NumberScan faulted(NumberFault fault, std::size_t end, bool hasDigits) {
  NumberScan scan;
  scan.end = end;
  scan.hasDigits = hasDigits;
  scan.fault = fault;
  return scan;
}

}  // namespace

void NumberScanner::keep(std::string_view piece) {
  length_ += piece.size();
  if (text_.size() < textLimit_) text_.append(piece.substr(0, textLimit_ - text_.size()));
}

void NumberScanner::pass(char c) {
  keep(std::string_view(&c, 1));
  passed_ = true;
}

void NumberScanner::markOrDone(char c) {
  if (isTypeMark(c)) {
    mark_ = c;
    taken_ = fed_;
  } else {
    trailing_ = true;
  }
  stage_ = Stage::Done;
}

void NumberScanner::decimal(char c) {
  switch (stage_) {
    case Stage::Sign:
      stage_ = Stage::Mantissa;
      if (c == '+' || c == '-') {
        negative_ = c == '-';
        taken_ = fed_;
        return;
      }
      [[fallthrough]];
    case Stage::Mantissa:
      if (c == '.' && !hasPoint_) {
        hasPoint_ = true;
      } else if (isDigit(c)) {
        hasDigits_ = true;
        if (digitCount_ == 0 && c == '0') {
          if (hasPoint_) --power_;  // a leading zero after the point
        } else if (digitCount_ < MANTISSA_DIGITS) {
          significant_[digitCount_++] = c;
          mantissa_ = mantissa_ * 10 + static_cast<std::uint64_t>(c - '0');
          if (hasPoint_) --power_;
        } else if (!hasPoint_) {
          ++power_;  // an uncounted digit before the point still scales the value
        }
      } else if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
        hasExponent_ = true;
        exponentD_ = c == 'D' || c == 'd';
        stage_ = Stage::ExponentSign;
      } else {
        markOrDone(c);
        return;
      }
      taken_ = fed_;
      return;
    case Stage::ExponentSign:
      stage_ = Stage::ExponentDigits;
      if (c == '+' || c == '-') {
        exponentNegative_ = c == '-';
        taken_ = fed_;
        return;
      }
      [[fallthrough]];
    case Stage::ExponentDigits:
      if (isDigit(c)) {
        exponentDigits_ = true;
        exponent_ = std::min(exponent_ * 10 + (c - '0'), EXPONENT_LIMIT);
        taken_ = fed_;
      } else {
        markOrDone(c);
      }
      return;
    default:
      return;
  }
}

void NumberScanner::prefixed(char c) {
  switch (stage_) {
    case Stage::AfterAmpersand:
      stage_ = Stage::AfterBase;
      if (c == 'H' || c == 'h' || c == 'O' || c == 'o') {
        hex_ = c == 'H' || c == 'h';
        taken_ = fed_;
        return;
      }
      [[fallthrough]];
    case Stage::AfterBase:
      stage_ = Stage::PrefixedDigits;
      if (c == '+' || c == '-') {
        negative_ = c == '-';
        taken_ = fed_;
        return;
      }
      [[fallthrough]];
    case Stage::PrefixedDigits: {
      unsigned d = 16;
      if (isDigit(c)) d = static_cast<unsigned>(c - '0');
      else if (hex_ && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
      else if (hex_ && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
      if (d >= (hex_ ? 16u : 8u)) {
        markOrDone(c);
        return;
      }
      hasDigits_ = true;
      if (!tooWide_) digits_ = digits_ * (hex_ ? 16 : 8) + d;
      if (digits_ > 0xFFFFFFFFu) tooWide_ = true;  // more than 32 bits
      taken_ = fed_;
      return;
    }
    default:
      return;
  }
}

void NumberScanner::add(std::string_view piece) {
  keep(piece);
  for (const char c : piece) {
    if (stage_ == Stage::Done) {
      trailing_ = true;
      return;
    }
    ++fed_;
    if (stage_ == Stage::Lead) {
      if (isLeadBlank(c)) {
        blanks_ = true;
        taken_ = fed_;
        continue;
      }
      if (c == '&') {
        prefixed_ = true;
        stage_ = Stage::AfterAmpersand;
        taken_ = fed_;
        continue;
      }
      stage_ = Stage::Sign;
    }
    if (prefixed_) {
      prefixed(c);
    } else if (isBlank(c)) {
      blanks_ = true;  // passed over; taken only with what follows it
    } else {
      decimal(c);
    }
  }
}

NumberScan NumberScanner::finish() const {
  if (prefixed_) {
    if (tooWide_) return faulted(NumberFault::Overflow, taken_, hasDigits_);
    double value;
    if (digits_ <= 0xFFFF && mark_ != '&')
      value = digits_ >= 0x8000 ? static_cast<double>(digits_) - 65536.0 : static_cast<double>(digits_);
    else
      value = digits_ >= 0x80000000u ? static_cast<double>(digits_) - 4294967296.0 : static_cast<double>(digits_);
    if (negative_) value = -value;
    if ((mark_ == '%' && (!hasDigits_ || digits_ > 0xFFFF)) || (mark_ == '&' && (!hasDigits_ || digits_ > 0x7FFFFFFF)))
      return faulted(NumberFault::TypeMismatch, taken_, hasDigits_);
    return NumberScan{value, taken_, hasDigits_, std::nullopt, false};
  }

  const long long exponent = exponentNegative_ ? -exponent_ : exponent_;
  double value = 0;
  if (digitCount_ > 0 && digitCount_ <= EXACT_DIGITS && power_ + exponent >= -EXACT_POWER &&
      power_ + exponent <= EXACT_POWER) {
    // The mantissa and the power of ten are both exact doubles: one multiplication
    // or division rounds correctly, as from_chars would.
    const long long scale = power_ + exponent;
    value = static_cast<double>(mantissa_);
    if (scale > 0) value *= EXACT_POWERS[scale];
    else if (scale < 0) value /= EXACT_POWERS[-scale];
  } else if (digitCount_ > 0) {
    // Scale as an 18-digit mantissa, hold the power, and let from_chars give
    // the correctly rounded double.
    const long long padding = static_cast<long long>(MANTISSA_DIGITS - digitCount_);
    const long long applied = std::clamp(power_ + exponent - padding, POWER_MIN, POWER_MAX);
    char normal[MANTISSA_DIGITS + 8];
    std::copy(significant_, significant_ + digitCount_, normal);
    std::fill(normal + digitCount_, normal + MANTISSA_DIGITS, '0');
    normal[MANTISSA_DIGITS] = 'e';
    const auto written = std::to_chars(normal + MANTISSA_DIGITS + 1, normal + sizeof normal, applied);
    const auto [rest, error] = std::from_chars(normal, written.ptr, value);
    (void)rest;
    if (error == std::errc::result_out_of_range) {
      // Out of range is either below the smallest subnormal or beyond the largest double.
      if (applied + static_cast<long long>(MANTISSA_DIGITS) > 0) return faulted(NumberFault::Overflow, taken_, hasDigits_);
      value = 0;
    }
    if (!(value < DBL_MAX)) return faulted(NumberFault::Overflow, taken_, hasDigits_);
  }
  if (negative_ && hasDigits_) value = -value;

  if ((mark_ == '%' || mark_ == '&') && (!hasDigits_ || hasPoint_ || hasExponent_ || !meetsWholeMark(mark_, value)))
    return faulted(NumberFault::TypeMismatch, taken_, hasDigits_);
  const bool plain = hasDigits_ && !blanks_ && !passed_ && !trailing_ && mark_ == '\0' && !exponentD_ &&
                     (!hasExponent_ || exponentDigits_);
  return NumberScan{value, taken_, hasDigits_, std::nullopt, plain};
}

namespace {

// Out of line, so that the quick path of scanNumber needs no scanner on its stack.
[[gnu::noinline]] NumberScan scanGenerally(std::string_view text) {
  NumberScanner scanner;
  scanner.add(text);
  return scanner.finish();
}

}  // namespace

NumberScan scanNumber(std::string_view text) {
  // Up to 15 digits with or without a point (an answer, a count, an item number, "2.5"),
  // followed by nothing that could go on with the number, are the digits over a power of
  // ten: both are exact doubles, so the one division rounds as the general reading does.
  std::size_t start = 0;
  while (start < text.size() && isLeadBlank(text[start])) ++start;
  std::size_t at = start;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  const std::size_t first = at;
  std::uint64_t digits = 0;
  while (at < text.size() && isDigit(text[at]) && at - first < EXACT_DIGITS)
    digits = digits * 10 + static_cast<std::uint64_t>(text[at++] - '0');
  std::size_t decimals = 0, count = at - first;
  if (at < text.size() && text[at] == '.') {
    const std::size_t point = at++;
    while (at < text.size() && isDigit(text[at]) && count < EXACT_DIGITS) {
      digits = digits * 10 + static_cast<std::uint64_t>(text[at++] - '0');
      ++count;
    }
    decimals = at - point - 1;
  }
  if (count > 0 && (at == text.size() || (!isDigit(text[at]) && !continuesNumber(text[at])))) {
    double value = static_cast<double>(digits);
    if (decimals > 0) value /= EXACT_POWERS[decimals];
    if (negative) value = -value;  // "-0" is -0
    return NumberScan{value, at, true, std::nullopt, start == 0 && at == text.size()};
  }
  return scanGenerally(text);
}

bool longDecimalValue(std::string_view text, float& value) {
  double read = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  value = static_cast<float>(read);
  return true;
}

std::optional<float> scannedPlainValue(std::string_view text) {
  const NumberScan scan = scanNumber(text);
  if (!scan.plain || scan.fault) return std::nullopt;
  return toSingle(scan.value);
}

std::optional<float> toSingle(double value) {
  // Halfway between FLT_MAX and 2^128 and beyond rounds to infinity.
  constexpr double SINGLE_LIMIT = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
  if (std::isnan(value)) return static_cast<float>(value);
  if (std::fabs(value) >= SINGLE_LIMIT) return std::nullopt;
  return static_cast<float>(value);
}

std::optional<std::int16_t> roundToInteger(double value) {
  if (!(value > -32769.0 && value < 32768.0)) return std::nullopt;
  const double below = std::floor(value);
  const double fraction = value - below;  // exact for magnitudes this small
  double nearest = below;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0)) nearest = below + 1;
  if (nearest < -32768.0 || nearest > 32767.0) return std::nullopt;
  return static_cast<std::int16_t>(nearest);
}

}  // namespace core
