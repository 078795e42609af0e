// The text-to-number rule over arbitrary text: it never reads past the text,
// a failure gives 0, a number without digits is 0, the number it reads
// depends only on the characters it took up, the scanner fed the text in
// pieces (as a file's reader feeds it) reads as the whole text does, and a
// plain text is read whole.

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "core/number_rule.h"
#include "textio/text_rules.h"

using fuzzing::check;

namespace {

bool sameReading(const textio::NumberReading& a, const textio::NumberReading& b) {
  return std::memcmp(&a.value, &b.value, sizeof a.value) == 0 && a.end == b.end && a.hasDigits == b.hasDigits &&
         a.failure == b.failure;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const textio::NumberReading reading = textio::textToNumber(text);

  check(reading.end <= text.size(), "the end lies within the text");
  check(!std::isnan(reading.value), "never NaN");
  check(std::fabs(reading.value) < DBL_MAX, "the value is below the largest double");
  if (reading.failure) {
    check(reading.value == 0, "a failure gives 0");
    check(*reading.failure == textio::Failure::Overflow || *reading.failure == textio::Failure::TypeMismatch,
          "only Overflow and Type mismatch");
  }
  if (!reading.hasDigits && !reading.failure) {
    // A lone sign, point, prefix or exponent reads as 0 (the sign of a zero is never shown).
    check(reading.value == 0, "no digits gives 0");
  }

  // What follows the number does not change it: the text cut at its end, or
  // with a character after it that continues no number, reads the same.
  check(sameReading(textio::textToNumber(std::string_view(text).substr(0, reading.end)), reading),
        "the number alone reads the same");
  if (reading.end == text.size()) {
    check(sameReading(textio::textToNumber(text + "Z"), reading), "a letter after the number changes nothing");
  }

  // The failing form ends the program with the same failure, and only then.
  try {
    const double value = textio::textToNumberOrFail(text);
    check(!reading.failure && std::memcmp(&value, &reading.value, sizeof value) == 0, "OrFail gives the value");
  } catch (const textio::FatalFailure& fatal) {
    check(reading.failure == fatal.failure, "OrFail fails with the reading's failure");
  }

  // Rounding to single precision fails only beyond its range.
  const std::optional<float> single = textio::toSingle(reading.value);
  if (single) check(std::isfinite(*single), "a single is finite");
  else check(std::fabs(reading.value) > FLT_MAX, "only values beyond FLT_MAX overflow a single");

  // The scanner fed the text in pieces whose sizes the text's own bytes choose gives what the
  // whole text gives, and keeps no more of the text than it was asked to.
  const core::NumberScan whole = core::scanNumber(text);
  core::NumberScanner pieces(8);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t piece = std::min<std::size_t>(text.size() - at, static_cast<unsigned char>(text[at]) % 5 + 1);
    pieces.add(std::string_view(text).substr(at, piece));
    at += piece;
  }
  const core::NumberScan pieced = pieces.finish();
  check(std::memcmp(&pieced.value, &whole.value, sizeof whole.value) == 0 && pieced.end == whole.end &&
            pieced.fault == whole.fault && pieced.plain == whole.plain && pieced.hasDigits == whole.hasDigits,
        "fed in pieces reads as the whole text");
  check(pieces.length() == text.size() && pieces.text() == std::string_view(text).substr(0, 8),
        "the first characters are kept");
  check(std::memcmp(&whole.value, &reading.value, sizeof whole.value) == 0 && whole.end == reading.end,
        "textToNumber is the scanner's reading");
  if (whole.plain) check(!reading.failure && reading.end == text.size() && reading.hasDigits, "a plain text is read whole");

  // A whole number from -32768 to 32767 with the mark "%" reads the same.
  if (!reading.failure && reading.end == text.size() && text.find_first_of(".eEdD&%!#") == std::string::npos &&
      reading.hasDigits && reading.value >= -32768 && reading.value <= 32767) {
    const textio::NumberReading marked = textio::textToNumber(text + "%");
    check(!marked.failure && marked.value == reading.value && marked.end == text.size() + 1,
          "a whole number takes the mark %");
  }
  return 0;
}
