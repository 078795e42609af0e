#pragma once
// Dates written as text in a table's column: ISO (YYYY-MM-DD, a time after a
// T or a blank allowed), DD.MM.YYYY, or with slashes, D/M/YYYY, M/D/YYYY or
// YYYY/M/D (a four-digit first field can only be the year).
// A column is judged as a whole: the evidence of its values is gathered one
// value at a time, and the judgement says whether it is a column of dates of
// one form and how each of its values reads as ISO 8601. compare's order
// column and a --keep column share the rule.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace batch {

/// How dates written with slashes are read: --date-order, or not given; the
/// year first is no order given but how a column of YYYY/M/D dates is judged.
enum class DateOrder { Unset, DayMonthYear, MonthDayYear, YearMonthDay };

/// A value of the column, as a message quotes it: its text and its line.
struct DateExample {
  std::string text;  ///< trimmed; empty: none seen
  long line = 0;
};

/// What a column's values have shown so far. The kinds of a non-empty value:
/// ISO, DD.MM.YYYY, slashed with both fields 12 or less (either order),
/// slashed that only reads day first (a first field above 12) or only month
/// first (a second field above 12), slashed with the year first, or no date at
/// all (a day that does not exist is none).
struct DateEvidence {
  enum Kind { Iso, Dotted, Either, DayFirst, MonthFirst, YearFirst, Other, KINDS };
  std::size_t values = 0;          ///< the non-empty values
  std::size_t count[KINDS] = {};   ///< the values of each kind
  DateExample first[KINDS] = {};   ///< the first value of each kind
};

/// Adds one value (of LINE, for the messages) to the evidence; an empty one counts for nothing.
void addDateValue(DateEvidence& evidence, std::string_view value, long line);

/// Whether a column that has shown this may still be a column of dates of a
/// form other than ISO (whose values would then be rewritten): its values so
/// far are all DD.MM.YYYY, all year first with slashes, or all slashed of one
/// order or of either (none that GIVEN cannot read). An empty column so far may still be.
bool mayBeRewrittenDates(const DateEvidence& evidence, DateOrder given);

/// The judgement of a whole column.
struct DateJudgement {
  /// What the column is: no column of dates (or none but ISO, kept as written),
  /// DD.MM.YYYY or slashed dates read in `order`, or slashed dates of either
  /// order when none was given (the caller refuses or warns).
  enum Verdict { NoDates, Iso, Rewritten, Ambiguous } verdict = NoDates;
  DateOrder order = DateOrder::Unset;  ///< Rewritten: how the fields read (dotted: day first; the year first whatever was given)
  DateExample ambiguous;               ///< Ambiguous: its first value
};

/// The judgement of a column of which evidence was gathered, with the order that --date-order gave.
DateJudgement judgeDates(const DateEvidence& evidence, DateOrder given);

/// A value of a column judged Rewritten as its ISO 8601 date (YYYY-MM-DD);
/// empty when it is none of that form (an empty value too). A slashed date
/// with the year first reads as YYYY/M/D whatever ORDER is, Unset too.
std::string isoOfWrittenDate(std::string_view value, DateOrder order);

/// The warning of a column that is copied as it stands although most of its
/// values are dates of a form that would be rewritten: it names the column,
/// their count and the first value (with its line) that is not of that form;
/// empty when there is none to give (a column judged dates with GIVEN, one of
/// few dates). ROWS names a table's rows ("line", "row").
std::string nearlyDatesWarning(const DateEvidence& evidence, DateOrder given, std::string_view column,
                               std::string_view rows);

/// What the order column's values are, taken together.
struct OrderColumnDates {
  bool dates = false;             ///< every non-empty value is a date of one form
  std::vector<std::string> iso;   ///< then each value as ISO 8601 (empty ones stay empty)
  std::string refusal;            ///< slashed dates whose day and month cannot be told apart
};

/// The order column named COLUMN as dates: a date column when every non-empty
/// value is a date of one form; slashed dates with the year first as
/// YYYY/M/D, other slashed dates in ORDER, else as day
/// first when a first field is above 12, month first when a second one is;
/// when every day and month is 12 or less and no order is given, the column is
/// refused (a message naming it and --date-order).
OrderColumnDates orderColumnDates(const std::vector<std::string>& values, DateOrder order, std::string_view column);

}  // namespace batch
