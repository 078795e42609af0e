#pragma once
// The values of a long table's order column, in their order.

#include <string_view>

namespace batch {

/// Whether one value of a long table's order column comes before another:
/// numbers (plain decimals) by value, then ISO dates (YYYY-MM-DD, a time after
/// a T or a blank allowed) by date and time, then any other text as text;
/// blanks around a value do not count.
bool orderedBefore(std::string_view a, std::string_view b);

}  // namespace batch
