#include "batch/read/order_values.h"

#include <algorithm>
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

bool orderedByLetters(std::string_view a, std::string_view b) {
  a = trimmedField(a);
  b = trimmedField(b);
  std::optional<float> x, y;
  if (orderKind(a, x) != OrderKind::Text || orderKind(b, y) != OrderKind::Text) return false;
  while (!a.empty() && !b.empty()) {
    const std::string_view p = frontRun(a), q = frontRun(b);
    const bool digits = isDigit(p[0]) && isDigit(q[0]);
    // Words that differ, not one the start of the other ("week" and "week 2"), order by their letters.
    if (digits ? compareDigits(p, q) != 0 : p != q) return !digits && !p.starts_with(q) && !q.starts_with(p);
    a.remove_prefix(p.size());
    b.remove_prefix(q.size());
  }
  return false;  // one a prefix of the other ("week" before "week 2"), or equal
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
