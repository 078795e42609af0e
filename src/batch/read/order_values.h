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

/// Whether a comes before b in that order by letters alone: neither is a
/// number or an ISO date, and the first place where they differ is not a run
/// of digits nor where one word ends and the other goes on ("post" before
/// "pre", "after" before "before"), which says nothing of which visit came first.
bool orderedByLetters(std::string_view a, std::string_view b);

/// Two texts in natural order, -1, 0 or 1: runs of digits by the number they
/// write (J4 before J14; J04 and J4 equal), the rest by its bytes.
int naturalCompare(std::string_view a, std::string_view b);

}  // namespace batch
