#pragma once
// The number rule as the interactive program meets it: its faults as the
// program's failures, and the yes of an answer.

#include <cstddef>
#include <optional>
#include <source_location>
#include <string_view>

#include "core/number_rule.h"
#include "textio/failure.h"

namespace textio {

/// What textToNumber read.
struct NumberReading {
  double value = 0;                ///< the number; 0 when the text held no digit
  std::size_t end = 0;             ///< the position just after the number (and its type mark)
  bool hasDigits = false;          ///< whether the number held at least one digit
  std::optional<Failure> failure;  ///< Overflow or TypeMismatch; value is then 0
};

/// The program's failure for a fault of the number rule.
Failure numberFailure(core::NumberFault fault);

/// Reads one number from the start of a text and stops at the first character
/// that cannot continue it: "12abc" gives 12, "abc" gives 0, "1E400" Overflow.
NumberReading textToNumber(std::string_view text);

/// The value of textToNumber, ending the program on its failure.
double textToNumberOrFail(std::string_view text,
                          std::source_location where = std::source_location::current());

/// Rounding to single precision and to a whole number, as the number rule has them.
using core::roundToInteger;
using core::toSingle;

/// Whether an answer counts as yes: its first character is "Y" or "y".
bool answersYes(std::string_view answer);

}  // namespace textio
