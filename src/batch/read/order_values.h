#pragma once
// The values of a long table's order column, in their order.

#include <string_view>

namespace batch {

/// Whether one value of a long table's order column comes before another:
/// numbers (plain decimals) by value, then ISO dates (YYYY-MM-DD, a time after
/// a T or a blank allowed) by date and time, then any other text in natural
/// order (J4 before J14, text equal in that order by its bytes); blanks around
/// a value do not count.
bool orderedBefore(std::string_view a, std::string_view b);

/// Two texts in natural order, -1, 0 or 1: runs of digits by the number they
/// write (J4 before J14; J04 and J4 equal), the rest by its bytes.
int naturalCompare(std::string_view a, std::string_view b);

}  // namespace batch

#include <string>
#include <vector>

namespace batch {

/// How dates written with slashes are read: --date-order, or not given.
enum class DateOrder { Unset, DayMonthYear, MonthDayYear };

/// What the order column's values are, taken together.
struct OrderColumnDates {
  bool dates = false;             ///< every non-empty value is a date of one form
  std::vector<std::string> iso;   ///< then each value as ISO 8601 (empty ones stay empty)
  std::string refusal;            ///< slashed dates whose day and month cannot be told apart
};

/// The order column named COLUMN as dates: a date column when every non-empty
/// value is a date of one form, ISO (YYYY-MM-DD, a time after a T or a blank
/// allowed), DD.MM.YYYY or D/M/YYYY, M/D/YYYY; slashed dates are read in ORDER,
/// else as day first when a first field is above 12, month first when a second
/// one is; when every day and month is 12 or less and no order is given, the
/// column is refused (a message naming it and --date-order).
OrderColumnDates orderColumnDates(const std::vector<std::string>& values, DateOrder order, std::string_view column);

}  // namespace batch
