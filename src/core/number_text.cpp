#include "core/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace core {
namespace {

/// The decimal digits a value is shown from.
struct DecimalForm {
  std::string digits;  ///< significant digits, the first not zero
  int exponent = 0;    ///< the power of ten of the first digit
};

// The magnitude rounded to nearest at 16 significant digits. A float widened
// to double is exact, so to_chars gives the correctly rounded digits.
DecimalForm sixteenDigits(float value) {
  char buffer[64];
  double magnitude = std::fabs(static_cast<double>(value));
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                 std::chars_format::scientific, 15);
  // Form "d.ddddddddddddddde+XX": one digit, a point, fifteen digits, the exponent.
  (void)ec;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  std::size_t e = text.find('e');
  DecimalForm form;
  form.digits.reserve(16);
  for (char c : text.substr(0, e))
    if (c != '.') form.digits.push_back(c);
  form.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  return form;
}

// Adds one to the last digit of a digit string; true when the carry runs out
// of the first digit (the string then reads as all zeros).
bool incrementDigits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return false;
    }
    *it = '0';
  }
  return true;
}

std::string twoDigitExponent(int e) {
  int magnitude = std::abs(e);
  std::string text = std::to_string(magnitude);
  if (text.size() < 2) text.insert(0, 1, '0');
  return (e < 0 ? "-" : "+") + text;
}

}  // namespace

std::string formatNumberText(float value) {
  // Whole numbers of up to seven digits, the answers and counts of every
  // sheet, are their own digits: the general path would give the same text.
  if (const float magnitude = std::fabs(value); magnitude < 1e7f && magnitude == std::floor(magnitude)) {
    char buffer[16];
    buffer[0] = value < 0 ? '-' : ' ';
    // Room is left for the blank after the digits.
    char* end = std::to_chars(buffer + 1, buffer + sizeof buffer - 1, static_cast<long>(magnitude)).ptr;
    *end++ = ' ';
    return std::string(buffer, end);
  }
  std::string text = value < 0 ? "-" : " ";
  if (std::isnan(value)) return text + "NaN ";  // never stored; shown rather than hidden
  if (std::isinf(value)) return text + "INF ";

  // Round the 16-digit string, not the value, to seven digits: a value just
  // below ...5 at the eighth digit whose 16-digit form reads ...50 rounds up.
  DecimalForm form = sixteenDigits(value);
  std::string digits = form.digits.substr(0, NUMBER_DIGITS);
  int firstPower = form.exponent;
  if (form.digits[NUMBER_DIGITS] >= '5' && incrementDigits(digits)) {
    digits = "1";
    ++firstPower;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const int n = static_cast<int>(digits.size());
  const int q = firstPower - (n - 1);  // rounded magnitude = digits * 10^q
  if (std::abs(q) > NUMBER_DIGITS || q + n > NUMBER_DIGITS) {
    text += digits.substr(0, 1);
    if (n > 1) text += "." + digits.substr(1);
    text += "E" + twoDigitExponent(firstPower);
  } else if (const int k = q + n; k <= 0) {
    text += "." + std::string(static_cast<std::size_t>(-k), '0') + digits;
  } else if (q >= 0) {
    text += digits + std::string(static_cast<std::size_t>(q), '0');
  } else {
    text += digits.substr(0, static_cast<std::size_t>(k)) + "." +
            digits.substr(static_cast<std::size_t>(k));
  }
  return text + " ";
}

std::string templateFieldText(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";

  DecimalForm form = sixteenDigits(value);
  const int wholeDigits = form.exponent + 1;  // digits before the point
  std::string whole;
  if (wholeDigits >= static_cast<int>(form.digits.size())) {
    whole = form.digits + std::string(static_cast<std::size_t>(wholeDigits) - form.digits.size(), '0');
  } else if (wholeDigits >= 0) {
    // The first dropped digit decides, halves away from zero.
    whole = form.digits.substr(0, static_cast<std::size_t>(wholeDigits));
    if (form.digits[static_cast<std::size_t>(wholeDigits)] >= '5' && incrementDigits(whole))
      whole.insert(0, 1, '1');
  }
  if (whole.empty()) return "0";
  return value < 0 ? "-" + whole : whole;
}

std::string templateText(std::string_view numberTemplate, float value) {
  std::string text(numberTemplate);
  std::size_t field = text.find("##");
  if (field == std::string::npos) return text;
  std::string fieldText = templateFieldText(value);
  if (fieldText.size() <= 2)
    fieldText.insert(0, 2 - fieldText.size(), ' ');
  else
    fieldText.insert(0, 1, '%');
  return text.replace(field, 2, fieldText);
}

namespace {

// The texts of the fractions last written, by their bits. A table's scores
// hold a few hundred distinct means (totals of small whole answers over counts
// up to 90) thousands of times over: each text is made once.
class ShortestTexts {
 public:
  char* write(char* out, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    Entry& entry = entries_[(bits * 0x9E3779B1u) >> (32 - SLOT_BITS)];
    if (entry.length == 0 || entry.bits != bits) {
      const auto result = std::to_chars(entry.text, entry.text + sizeof entry.text, value);
      entry.bits = bits;
      entry.length = static_cast<std::uint8_t>(result.ptr - entry.text);
    }
    std::memcpy(out, entry.text, SHORTEST_NUMBER_ROOM - 1);
    return out + entry.length;
  }

 private:
  static constexpr int SLOT_BITS = 12;
  struct Entry {
    std::uint32_t bits = 0;
    std::uint8_t length = 0;  // 0: empty
    char text[SHORTEST_NUMBER_ROOM - 1] = {};
  };
  std::array<Entry, std::size_t{1} << SLOT_BITS> entries_{};
};

}  // namespace

namespace {

[[gnu::noinline]] char* writeLargeWhole(char* out, unsigned value) {
  return std::to_chars(out, out + SHORTEST_NUMBER_ROOM, value).ptr;
}

}  // namespace

char* writeWhole(char* out, unsigned value) {
  // The counts and totals of a table's scores are below 1000: two digits at a time.
  static constexpr char PAIRS[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  if (value < 10) {
    *out = static_cast<char>('0' + value);
    return out + 1;
  }
  if (value < 100) {
    std::memcpy(out, PAIRS + 2 * value, 2);
    return out + 2;
  }
  if (value < 1000) {
    *out = static_cast<char>('0' + value / 100);
    std::memcpy(out + 1, PAIRS + 2 * (value % 100), 2);
    return out + 3;
  }
  return writeLargeWhole(out, value);
}

char* writeFraction(char* out, float value) {
  thread_local ShortestTexts texts;
  return texts.write(out, value);
}

void appendShortest(std::string& out, float value) {
  char buffer[SHORTEST_NUMBER_ROOM];
  out.append(buffer, writeShortest(buffer, value));
}

std::string shortestNumber(float value) {
  std::string text;
  appendShortest(text, value);
  return text;
}

}  // namespace core
