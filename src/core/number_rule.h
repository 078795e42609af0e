#pragma once
// The one rule by which text becomes a number, as a scanner fed the text's
// characters piecewise (a typed entry, a file's item, a table's field), and the
// roundings that its users apply to the result.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

/// Why a text gives no number.
enum class NumberFault {
  Overflow,      ///< a magnitude at or beyond the largest double (or too many "&" digits)
  TypeMismatch,  ///< a "%" or "&" mark that the number does not meet
};

/// What the rule read from a text.
struct NumberScan {
  double value = 0;                 ///< the number; 0 without digits or with a fault
  std::size_t end = 0;              ///< the characters that belong to the number (type mark included)
  bool hasDigits = false;           ///< whether the number held at least one digit
  std::optional<NumberFault> fault; ///< set when the text gives no number
  bool plain = false;               ///< the whole text is a plain decimal ("3", "-9999", "2.5", "1.2E+08")
};

/// Reads one number from the start of a text and stops at the first character
/// that cannot continue it: "12abc" gives 12 (end 2), "abc" gives 0, "1E400" Overflow.
///
/// Fed the characters in pieces of any size, it keeps a few bytes of state
/// however long the text, plus the first textLimit characters of the text
/// itself, for a reader that reports what it read.
class NumberScanner {
 public:
  explicit NumberScanner(std::size_t textLimit = 0) : textLimit_(textLimit) {}

  /// The next characters of the text.
  void add(std::string_view piece);
  void add(char c) { add(std::string_view(&c, 1)); }
  /// A character that stands in the text but that the rule does not see (a
  /// file's NUL byte): it is kept in text(), and the text is no longer plain.
  void pass(char c);

  /// The reading of the text fed so far, as if it ended here.
  NumberScan finish() const;

  /// The first textLimit characters fed (passed ones included).
  std::string_view text() const { return text_; }
  /// How many characters were fed (passed ones included).
  std::size_t length() const { return length_; }

 private:
  enum class Stage : std::uint8_t {
    Lead, Sign, Mantissa, ExponentSign, ExponentDigits,  // the decimal form
    AfterAmpersand, AfterBase, PrefixedDigits,           // the "&" form
    Done,
  };
  void keep(std::string_view piece);
  // A character after the digits: a type mark ends the number with it, anything else before it.
  void markOrDone(char c);
  // One character of the decimal form after the sign, at the given stage.
  void decimal(char c);
  void prefixed(char c);

  Stage stage_ = Stage::Lead;
  std::size_t fed_ = 0;    // characters the rule has seen
  std::size_t taken_ = 0;  // of them, the ones that belong to the number
  bool negative_ = false, hasDigits_ = false, hasPoint_ = false, hasExponent_ = false;
  bool exponentNegative_ = false, exponentDigits_ = false;
  bool blanks_ = false;        // a blank, tab or line end was passed over
  bool exponentD_ = false;     // the exponent letter was "D" or "d"
  bool passed_ = false;        // a character was passed
  bool trailing_ = false;      // a character that does not belong to the number was fed
  bool prefixed_ = false;      // the "&" form
  char mark_ = '\0';
  // The decimal form: at most 18 significant digits, the first not zero.
  char significant_[18] = {};
  std::uint8_t digitCount_ = 0;
  std::uint64_t mantissa_ = 0;  // the same digits as a whole number
  long long power_ = 0;         // the mantissa is significant_ * 10^power_
  long exponent_ = 0;
  // The "&" form.
  bool hex_ = false, tooWide_ = false;
  std::uint64_t digits_ = 0;
  // The text itself, for a reader that reports it.
  std::size_t textLimit_;
  std::size_t length_ = 0;
  std::string text_;
};

/// The rule over a whole text.
NumberScan scanNumber(std::string_view text);

/// plainValue of a text that is not one digit.
std::optional<float> scannedPlainValue(std::string_view text);

/// The value of a text of one digit, the commonest answer in a table, which is
/// its own value (as plainValue gives it); empty for any other text. Inline, as a
/// table has 90 of them a row.
inline std::optional<float> digitValue(std::string_view text) {
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') return static_cast<float>(text[0] - '0');
  return std::nullopt;
}

/// Every power of ten up to 10^22, each an exact double.
inline constexpr double EXACT_POWERS_OF_TEN[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// shortDecimalValue of a text of 16 to 18 such digits ("1.6666666666666667",
/// as pandas writes a third): at most 18 significant digits are the exact
/// decimal that the general reading rounds once to a double, as this does.
bool longDecimalValue(std::string_view text, float& value);

/// The value of a text of 1 to 18 digits with at most one point among or after
/// them and nothing else ("2.00", "1.67", "3.", ".5", "12"), as plainValue gives
/// it: up to 15 digits, the digits over a power of ten, both exact doubles, so
/// that the one division rounds as the general reading does. False for any
/// other text (a sign, a blank, an exponent, more digits), which plainValue
/// reads. Inline, as tables exported with decimals have 90 such fields a row.
inline bool shortDecimalValue(std::string_view text, float& value) {
  std::uint64_t digits = 0, whole = 0;
  std::size_t count = 0, decimals = 0;
  bool point = false, fraction = false;
  for (const char c : text) {
    const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
    if (digit <= 9) {
      digits = digits * 10 + digit;
      ++count;
      decimals += point ? 1 : 0;
      fraction = fraction || (point && digit != 0);
    } else if (c == '.' && !point) {
      point = true;
      whole = digits;
    } else {
      return false;
    }
  }
  if (count > 15) return count <= 18 && longDecimalValue(text, value);
  if (count == 0) return false;
  // Zeros after the point ("2.00"): the quotient is the whole part, exactly.
  if (!fraction) value = static_cast<float>(static_cast<double>(point ? whole : digits));
  else value = static_cast<float>(static_cast<double>(digits) / EXACT_POWERS_OF_TEN[decimals]);
  return true;
}

/// The single-precision value of a text that is a plain number as a whole
/// (scanNumber's plain); empty for any other text and beyond the single's range.
inline std::optional<float> plainValue(std::string_view text) {
  if (const std::optional<float> digit = digitValue(text)) return digit;
  return scannedPlainValue(text);
}

/// Rounds a double to single precision; empty when its magnitude is too large (Overflow).
std::optional<float> toSingle(double value);

/// The nearest whole number, halves to even; empty outside -32768 to 32767.
std::optional<std::int16_t> roundToInteger(double value);

}  // namespace core
