#pragma once
// The one rule for a number given to an option, in all three programs.

#include <optional>
#include <string_view>

namespace program {

/// A number by the rule: decimal digits with an optional point ("50", "12.5",
/// ".5", "50."), nothing around them: no sign, no blank, no exponent, no
/// hexadecimal, no infinity. Empty when the text breaks the rule (or is too
/// large for a double).
std::optional<double> optionNumber(std::string_view text);

/// A whole number by the same rule: decimal digits alone, no point.
std::optional<double> optionWholeNumber(std::string_view text);

}  // namespace program
