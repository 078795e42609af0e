#include "batch/read/order_values.h"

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

}  // namespace

bool orderedBefore(std::string_view a, std::string_view b) {
  a = trimmedField(a);
  b = trimmedField(b);
  std::optional<float> x, y;
  const OrderKind ka = orderKind(a, x), kb = orderKind(b, y);
  if (ka != kb) return ka < kb;
  if (ka == OrderKind::Number) return *x < *y;
  // A date's fields are of fixed width, so its text orders as its date and time do.
  return a < b;
}

}  // namespace batch
