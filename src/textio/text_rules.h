#pragma once
// The one rule by which text becomes a number, the rounding of a real to a
// whole number, and the small text operations of the workflow.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "textio/failure.h"

namespace textio {

/// What textToNumber read.
struct NumberReading {
  double value = 0;                ///< the number; 0 when the text held no digit
  std::size_t end = 0;             ///< the position just after the number (and its type mark)
  bool hasDigits = false;          ///< whether the number held at least one digit
  std::optional<Failure> failure;  ///< Overflow or TypeMismatch; value is then 0
};

/// Reads one number from the start of a text and stops at the first character
/// that cannot continue it: "12abc" gives 12, "abc" gives 0, "1E400" Overflow.
NumberReading textToNumber(std::string_view text);

/// The value of textToNumber, ending the program on its failure.
double textToNumberOrFail(std::string_view text,
                          std::source_location where = std::source_location::current());

/// Rounds a double to single precision; Overflow when its magnitude is too large.
std::optional<float> toSingle(double value);

/// The nearest whole number, halves to even; empty outside -32768 to 32767.
std::optional<int16_t> roundToInteger(double value);

/// The first n characters of a text (the whole text when it is shorter).
std::string firstCharacters(std::string_view text, std::size_t n);

/// The one-character text of a character code 0 to 255.
std::string characterFromCode(int code);

/// n copies of the first character of a text; empty when n is 0 or the text is empty.
std::string repeatedCharacter(std::size_t n, std::string_view text);

/// Whether an answer counts as yes: its first character is "Y" or "y".
bool answersYes(std::string_view answer);

}  // namespace textio
