#pragma once
// A wide table of answers: the header row names the subject column and the
// 90 item columns; each further row is one subject's answers.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/sheet.h"

namespace batch {

/// Where the subject and each item stand in a table's rows.
struct TableLayout {
  std::size_t columns = 0;  ///< the fields of the header, which every row must have
  std::size_t subjectColumn = 0;
  std::array<std::size_t, core::ITEM_COUNT + 1> itemColumns{};  ///< items 1 to 90
};

/// The layout, or why the header cannot be used.
struct LayoutReading {
  std::optional<TableLayout> layout;
  std::string error;
};

/// The item number that a header names by the digits at its end (1 to 90:
/// "1", "scl1", "SCL90_01", "item_12", "q90"); empty for any other header.
std::optional<int> itemOfHeader(std::string_view header);

/// Reads the header row: the subject is the column named id, subject or code
/// (in any case), else the first; each of the 90 items must have one column.
LayoutReading readTableLayout(const std::vector<std::string>& header);

/// The texts that stand for an unanswered item: the empty field, NA, ".",
/// -9999 (as a number) and the ones that --missing adds.
struct MissingMarkers {
  std::vector<std::string> extra;
};

/// One row as a subject's raw answers, or why not.
struct RowReading {
  std::string subject;
  core::ScoreSheet sheet{};  ///< NULL_SCORE for unanswered items
  std::string error;             ///< empty when every item field was read
};

/// The value of a field that holds a plain number (blanks around it allowed),
/// read by the program's number rule and rounded to single precision; empty otherwise.
std::optional<float> plainNumberValue(std::string_view field);

/// The field without blanks and tabs around it.
std::string_view trimmedField(std::string_view field);

/// Reads one data row of a table with the given layout.
RowReading readTableRow(const TableLayout& layout, const std::vector<std::string>& fields,
                        const MissingMarkers& missing);

}  // namespace batch
