#pragma once
// A wide table of answers: the header row names the subject column and the
// 90 item columns; each further row is one subject's answers.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/read/row_fields.h"
#include "core/sheet.h"

namespace batch {

/// How the command line chooses a table's columns.
struct ColumnChoice {
  std::optional<std::string> itemPrefix;  ///< --items: the prefix of the item columns ("" for bare numbers)
  std::string idColumn;                   ///< --id; empty: id, subject or code, else the first other column
  std::vector<std::string> keep;          ///< --keep: copied into the output, in this order
  std::string groupColumn;                ///< --group-by: each subject's norm group
  std::string keepOption = "--keep";      ///< the option that named them, in a message (compare: --order)
};

/// Where the subject, each item and the other columns used stand in a table's rows.
struct TableLayout {
  std::size_t columns = 0;  ///< the fields of the header, which every row must have
  std::optional<std::size_t> subjectColumn;  ///< empty: no column left for it; the subject is the row's line
  std::array<std::size_t, core::ITEM_COUNT + 1> itemColumns{};  ///< items 1 to 90
  std::vector<std::uint8_t> itemOfColumn;  ///< the item of each column, 0 for a column of no item
  std::optional<std::size_t> itemRun;  ///< the column of item 1 when items 1 to 90 stand side by side in order
  std::vector<std::size_t> keptColumns;  ///< --keep, in its order
  std::optional<std::size_t> groupColumn;  ///< --group-by
  std::optional<std::size_t> dateColumn;   ///< the column named "date" (any case): the administration's date
  char separator = ',';  ///< with any other but NO_SEPARATOR, a decimal comma is read as a point
};

/// The layout, or why the header cannot be used.
struct LayoutReading {
  std::optional<TableLayout> layout;
  std::string error;
};

/// A header that names an item: a prefix, an optional separator (_ . -) and
/// the item's number 1 to 90, zero padding allowed ("1", "scl1", "SCL90_01",
/// "item_12", "q90").
struct ItemName {
  std::string prefix;  ///< in lower case, without the separator
  int item = 0;
};

/// The item that a header names, or empty.
std::optional<ItemName> itemName(std::string_view header);

/// The prefix as --items gives it, in the form itemName gives it.
std::string itemPrefixOf(std::string_view prefix);

/// Reads the header row. The items are the columns of the one prefix that
/// names each of the 90 once (or of --items); every other column is data. The
/// subject is --id, else the column named id, subject or code (in any case),
/// else the first column that is not an item.
/// The separator of a table that is no text: a workbook's or a statistical file's columns.
inline constexpr char NO_SEPARATOR = '\0';

LayoutReading readTableLayout(const std::vector<std::string>& header, const ColumnChoice& choice = {},
                              char separator = ',');

/// The texts that stand for an unanswered item: the empty field, NA, ".",
/// -9999 (as a number) and the ones that --missing adds.
struct MissingMarkers {
  std::vector<std::string> extra;
  std::vector<float> numbers;  ///< the values of the texts of extra that are numbers
};

/// Adds a text of --missing: a number marks every field of its value (99 also
/// 99.0 and 99,0), any other text the fields that hold it.
void addMissingMarker(MissingMarkers& missing, std::string text);

/// One row as a subject's raw answers, or why not.
struct RowReading {
  std::string subject;
  core::ScoreSheet sheet{};  ///< NULL_SCORE for unanswered items
  std::string error;             ///< empty when every item field was read
  std::vector<std::string> notNumbers;  ///< the item fields that are not numbers, trimmed, in item order
  int notNumberItem = 0;                ///< the first item whose field is not a number (NULL_SCORE in the sheet)
  int decimalFields = 0;  ///< of this row, the item fields of 3 or 4 bytes, as "2.0" and "2.00" (what the next row's reading expects)
};

/// The value of a field that holds a plain number (blanks around it allowed),
/// read by the program's number rule and rounded to single precision; empty otherwise.
std::optional<float> plainNumberValue(std::string_view field);

/// The field without blanks and tabs around it.
std::string_view trimmedField(std::string_view field);

/// The date (YYYY-MM-DD) of a field that holds an ISO date, a time after a T
/// or a blank allowed, blanks around it aside; empty for any other field.
std::string isoDateOf(std::string_view field);

/// The error of a row with item fields that are not numbers: the first named,
/// the others and outOfRange more fields (values outside the coding) counted.
std::string notNumberError(const RowReading& row, std::size_t outOfRange);

/// Reads one data row of a table with the given layout.
RowReading readTableRow(const TableLayout& layout, const RowFields& fields, const MissingMarkers& missing);
/// Reads it into row, a room that an earlier row's reading may hold.
void readTableRow(const TableLayout& layout, const RowFields& fields, const MissingMarkers& missing, RowReading& row);

}  // namespace batch
