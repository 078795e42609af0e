#pragma once
// Excel workbooks (.xlsx): one sheet's rows read as texts, as a CSV table
// gives them. The archive is read with libzip and its XML with expat, each
// part streamed, so that memory does not grow with the sheet: the workbook
// (its sheets and date system), its relationships, the styles' number formats
// (which cells are dates), the shared strings and the sheet itself.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/read/row_fields.h"

namespace batch {

/// What the reader hands on; a callback that returns false stops the reading.
struct WorkbookRows {
  /// Whether a row names the item columns: the header of a sheet is the first
  /// of its first 10 rows with a value that does (a title above it is passed
  /// over), else its first row with a value; without a sheet name, the first
  /// sheet whose first rows hold such a header is read.
  std::function<bool(const std::vector<std::string>& names)> holdsItems;
  /// The header row of the sheet read, up to its last cell with a value.
  std::function<bool(const std::vector<std::string>& names)> header;
  /// One data row after the header with its row number in the sheet (as the
  /// spreadsheet shows it), one field per column of the header; rows without
  /// a value are passed over. Numbers are in their shortest exact decimal form without an
  /// exponent, dates (by their cell's number format) ISO 8601, booleans TRUE
  /// or FALSE, error cells their error (#N/A), empty cells empty.
  std::function<bool(long row, const RowFields& fields)> row;
};

/// Reads one sheet of the workbook at path: the one named sheet (exact, else in
/// any case), or with an empty name the first that holds the item columns.
/// The error text, or empty. stopSignal, when given, is checked before each
/// block read: a stop signal ends the reading with textio::TerminationRequest.
std::string readWorkbookFile(const std::string& path, const std::string& sheet, const WorkbookRows& rows,
                             int (*stopSignal)() = nullptr);

/// Whether the file at path is a zip archive that holds xl/workbook.xml (an
/// operand recognised by its content: the part may lie anywhere in the archive).
bool isWorkbookArchive(const std::string& path);

/// Reads a workbook held in memory (as the fuzz target feeds it).
std::string readWorkbookBytes(std::string_view bytes, const std::string& sheet, const WorkbookRows& rows);

/// The text of a date cell: its serial number (days since the epoch of the
/// workbook's date system, the fraction the time of day) as ISO 8601, a date
/// ("2026-01-05"), a date and time ("2026-01-05T08:30:00") or a time ("08:30:00").
enum class DateForm { None, Date, DateTime, Time };
std::string isoDateText(double serial, DateForm form, bool date1904);

/// Whether a number format code shows a date, a time or both (none for a
/// number or an elapsed time such as "[h]:mm").
DateForm dateFormOfFormatCode(std::string_view code);

}  // namespace batch
