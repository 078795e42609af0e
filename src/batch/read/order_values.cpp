#include "batch/read/order_values.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "batch/read/table_source.h"

namespace batch {

namespace {

// The kinds of an order value, in the order they sort in.
enum class OrderKind { Number, Date, Text };

OrderKind orderKind(std::string_view v, std::optional<float>& number) {
  number = plainNumberValue(v);
  if (number) return OrderKind::Number;
  return isoDateOf(v).empty() ? OrderKind::Text : OrderKind::Date;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The run at the front of a text: its digits, or the characters up to the next digit.
std::string_view frontRun(std::string_view text) {
  std::size_t end = 1;
  while (end < text.size() && isDigit(text[end]) == isDigit(text[0])) ++end;
  return text.substr(0, end);
}

// A run of digits against another by the number it writes, of any length (leading zeros aside).
int compareDigits(std::string_view a, std::string_view b) {
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

}  // namespace

int naturalCompare(std::string_view a, std::string_view b) {
  while (!a.empty() && !b.empty()) {
    const std::string_view x = frontRun(a), y = frontRun(b);
    if (isDigit(x[0]) != isDigit(y[0])) return isDigit(x[0]) ? -1 : 1;
    const int c = isDigit(x[0]) ? compareDigits(x, y) : x.compare(y);
    if (c != 0) return c < 0 ? -1 : 1;
    a.remove_prefix(x.size());
    b.remove_prefix(y.size());
  }
  if (a.empty() != b.empty()) return a.empty() ? -1 : 1;
  return 0;
}

bool orderedBefore(std::string_view a, std::string_view b) {
  a = trimmedField(a);
  b = trimmedField(b);
  std::optional<float> x, y;
  const OrderKind ka = orderKind(a, x), kb = orderKind(b, y);
  if (ka != kb) return ka < kb;
  if (ka == OrderKind::Number) return *x < *y;
  // A date's fields are of fixed width, so its text orders as its date and time do.
  if (ka == OrderKind::Date) return a < b;
  // Labels equal in natural order (J4 and J04) fall back on their text, so that the order is total.
  const int c = naturalCompare(a, b);
  return c != 0 ? c < 0 : a < b;
}

}  // namespace batch

namespace batch {

namespace {

enum class DateForm { Iso, Dotted, Slashed };

// A date other than ISO: two fields of one or two digits and a year of four, with SEPARATOR.
struct WrittenDate {
  DateForm form;
  int first = 0, second = 0, year = 0;
};

std::optional<WrittenDate> writtenDate(std::string_view v) {
  if (!isoDateOf(v).empty()) return WrittenDate{DateForm::Iso};
  const char separator = v.find('.') != std::string_view::npos ? '.' : '/';
  int fields[3] = {0, 0, 0};
  std::size_t at = 0;
  for (int f = 0; f < 3; ++f) {
    const std::size_t start = at;
    while (at < v.size() && isDigit(v[at])) fields[f] = fields[f] * 10 + (v[at++] - '0');
    const std::size_t width = at - start;
    if (f < 2 ? (width < 1 || width > 2 || at >= v.size() || v[at++] != separator) : width != 4) return std::nullopt;
  }
  if (at != v.size()) return std::nullopt;
  return WrittenDate{separator == '.' ? DateForm::Dotted : DateForm::Slashed, fields[0], fields[1], fields[2]};
}

int daysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// The ISO form of a date of DAY, MONTH and YEAR, or empty when there is no such day.
std::string isoDate(int year, int month, int day) {
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return {};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

}  // namespace

OrderColumnDates orderColumnDates(const std::vector<std::string>& values, DateOrder order, std::string_view column) {
  std::vector<std::optional<WrittenDate>> dates;
  bool dayFirstSeen = false, monthFirstSeen = false;
  std::string ambiguous;
  std::optional<DateForm> form;
  for (const std::string& value : values) {
    const std::string_view v = trimmedField(value);
    if (v.empty()) {
      dates.emplace_back();
      continue;
    }
    const std::optional<WrittenDate> date = writtenDate(v);
    if (!date || (form && *form != date->form)) return {};  // not a date, or dates of two forms
    form = date->form;
    if (date->form == DateForm::Slashed) {
      dayFirstSeen = dayFirstSeen || date->first > 12;
      monthFirstSeen = monthFirstSeen || date->second > 12;
      if (ambiguous.empty()) ambiguous = std::string(v);
    }
    dates.push_back(date);
  }
  if (!form) return {};
  if (*form == DateForm::Slashed && order == DateOrder::Unset) {
    if (!dayFirstSeen && !monthFirstSeen)
      return {false, {}, "the order column \"" + std::string(column) + "\" holds dates such as " + ambiguous +
                             " whose day and month cannot be told apart; give --date-order=dmy or --date-order=mdy"};
    if (dayFirstSeen && monthFirstSeen) return {};
    order = dayFirstSeen ? DateOrder::DayMonthYear : DateOrder::MonthDayYear;
  }
  OrderColumnDates result{true, {}, {}};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::optional<WrittenDate>& d = dates[i];
    if (!d || d->form == DateForm::Iso) {
      result.iso.emplace_back(trimmedField(values[i]));
      continue;
    }
    const bool monthFirst = d->form == DateForm::Slashed && order == DateOrder::MonthDayYear;
    std::string iso = monthFirst ? isoDate(d->year, d->first, d->second) : isoDate(d->year, d->second, d->first);
    if (iso.empty()) return {};  // no such day: not a date column
    result.iso.push_back(std::move(iso));
  }
  return result;
}

}  // namespace batch
