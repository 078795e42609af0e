#pragma once
// The text form of a single-precision number, as screen, printer and files show it.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

/// Significant digits that a NumberText shows at most.
inline constexpr int NUMBER_DIGITS = 7;

/// The NumberText of a value: a sign position ("-" or a blank), at most seven
/// significant digits in plain or exponent form, and one trailing blank.
std::string formatNumberText(float value);

/// The field text that a NumberTemplate's "##" field holds for a value: the
/// value rounded to a whole number (halves away from zero), "-" before a
/// negative one, no blanks; e.g. "9", "13", "-2", "100".
std::string templateFieldText(float value);

/// A NumberTemplate with its first "##" field replaced by the value: the field
/// text right-aligned in the two places, or "%" and the whole field text when it
/// is longer; "(##)" with 100 gives "(%100)". A template without a field is kept.
std::string templateText(std::string_view numberTemplate, float value);

/// The shortest decimal text that reads back as the same single-precision
/// value: 2, 1.5, 1.3333334 (the companion's machine formats).
std::string shortestNumber(float value);
/// shortestNumber appended to out.
void appendShortest(std::string& out, float value);

/// The room that the longest shortestNumber text takes ("-1.17549435e-38").
inline constexpr std::size_t SHORTEST_NUMBER_ROOM = 16;
/// The digits of a whole number written at out, which has SHORTEST_NUMBER_ROOM
/// bytes of room; the end of the text.
char* writeWhole(char* out, unsigned value);
/// shortestNumber of any value written at out (room as for writeWhole); the end.
char* writeFraction(char* out, float value);

/// shortestNumber written at out (room as for writeWhole); the end of the text.
/// Inline, as a table's scores write it some forty times a row.
inline char* writeShortest(char* out, float value) {
  // A whole number 0 to 999 (every count, most totals) is its digits, the text
  // that the shortest form gives it too. Not -0, which is negative by its bits, nor a NaN.
  if (std::bit_cast<std::int32_t>(value) >= 0 && value < 1000) {
    const auto whole = static_cast<unsigned>(value);
    if (static_cast<float>(whole) == value) return writeWhole(out, whole);
  }
  return writeFraction(out, value);
}

}  // namespace core
