/*
 * Checks the text's shape by hand before from_chars converts it, so signs, exponents, "inf" and
 * "nan" never reach the conversion; the whole-number form first refuses a point.
 */
#include "program/option_number.h"

#include <algorithm>
#include <charconv>

namespace program {

namespace {

// True for an empty part, which lets ".5" and "50." through.
bool allDigits(std::string_view part) {
  return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<double> optionNumber(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // A lone "." leaves both parts empty; "1.2.3" fails on its fraction "2.3".
  if (whole.size() + fraction.size() == 0 || !allDigits(whole) || !allDigits(fraction)) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> optionWholeNumber(std::string_view text) {
  if (text.find('.') != std::string_view::npos) return std::nullopt;
  return optionNumber(text);
}

}  // namespace program
