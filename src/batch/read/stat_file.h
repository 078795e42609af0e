#pragma once
// SPSS, Stata and SAS data files through the ReadStat library: a file read as
// rows of named, typed columns, and scores written as one. The rest of the
// companion sees rows of texts, as a CSV table gives them.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/read/row_fields.h"

namespace batch {

/// What --table reads, by the file's extension.
enum class TableKind {
  Text,          ///< .csv .tsv .txt, and any other name
  Spss,          ///< .sav .zsav
  SpssPortable,  ///< .por
  Stata,         ///< .dta
  Sas,           ///< .sas7bdat
  SasTransport,  ///< .xpt
  Workbook,      ///< .xlsx .xlsm (Excel), read by workbook_reader.h
};

/// The kind of a table by its name's extension (in any case).
TableKind tableKindOf(std::string_view path);

/// What a numeric column's format makes of its numbers: SPSS seconds since
/// 14 October 1582 (DATE, ADATE, EDATE, SDATE...; DATETIME, YMDHMS), Stata days
/// (%td) or milliseconds (%tc, %tC) since 1 January 1960.
enum class StatTime { None, SpssDate, SpssDateTime, StataDate, StataDateTime };

/// The kind of a variable's format string, as ReadStat gives it.
StatTime statTimeOf(std::string_view format);

/// A number of a column of that kind as ISO 8601 (YYYY-MM-DD, with THH:MM:SS
/// for a date-time), or empty when out of range.
std::string statTimeText(StatTime time, double value);

/// One column of a statistical file.
struct StatColumn {
  std::string name;
  bool numeric = false;
  StatTime time = StatTime::None;  ///< a date or date-time by its format; its values then ISO 8601 texts
  std::string label = {};     ///< the variable label; empty for none
  std::string format = {};    ///< the display format as the file gives it ("F8.0", "%8.0g"); empty for none
  std::string labelSet = {};  ///< the name of its value labels; empty for none
};

/// One value label: a number's or a text's.
struct StatValueLabel {
  bool numeric = true;
  double number = 0;
  std::string text;
  std::string label;
};

/// What a statistical file says of its variables beyond their names and
/// types. A Stata file's value labels follow its rows, so the whole is known
/// only once the reading is done.
struct StatDictionary {
  TableKind kind = TableKind::Spss;
  std::vector<StatColumn> columns;
  std::map<std::string, std::vector<StatValueLabel>> labelSets;
  bool labelsRead = false;  ///< the value labels were read before the rows; the reading adds none
};

/// The value label of a column's value (its text as the reader gives it), or
/// null when the column has none for it.
const std::string* statValueLabel(const StatDictionary& dictionary, std::size_t column, std::string_view value);

/// Reads only the labels and formats of a statistical file into dictionary
/// (its columns and value labels; no row is handed on); the error text, or empty.
std::string readStatDictionary(const std::string& path, TableKind kind, StatDictionary& dictionary,
                               int (*stopSignal)() = nullptr);

/// The dictionary of a table's --keep columns, in their order, and of its subject column.
struct KeptDictionary {
  std::shared_ptr<const StatDictionary> dictionary;
  std::vector<std::size_t> columns;
  std::optional<std::size_t> idColumn = {};  ///< the subject column; empty when the line is the subject
  /// Each kept column whose texts were rewritten as ISO 8601 dates: its format
  /// and value labels fit them no more (empty: none was).
  std::vector<bool> rewrittenDates = {};
};

/// What the reader hands on; a callback that returns false stops the reading.
struct StatRows {
  /// The columns, once, before the first row (also for a file without rows).
  std::function<bool(const std::vector<StatColumn>& columns)> columns;
  /// One row (from 1), a field for each column: numbers in their shortest
  /// exact decimal form, texts as they are (UTF-8), and any missing value
  /// (system or user-defined) empty. The fields are valid during the call only.
  std::function<bool(long row, const RowFields& values)> row;
  /// When given, filled with the file's labels and formats as they are read.
  std::shared_ptr<StatDictionary> dictionary = {};
};

/// Reads a statistical file from a path; the error text, or empty. stopSignal,
/// when given, is checked before every read: a stop signal ends the reading
/// with textio::TerminationRequest.
std::string readStatFile(const std::string& path, TableKind kind, const StatRows& rows,
                         int (*stopSignal)() = nullptr);

/// Reads a statistical file held in memory (as the fuzz target feeds it).
std::string readStatBytes(std::string_view bytes, TableKind kind, const StatRows& rows);

/// A value to write: missing, a number or a text.
struct StatValue {
  enum class Kind { Missing, Number, Text } kind = Kind::Missing;
  double number = 0;
  std::string text;
};

/// A column to write.
struct StatOutputColumn {
  std::string name;
  std::string label;
  bool numeric = true;
  std::size_t width = 1;  ///< the longest text of a text column, in bytes (a Stata strL beyond STAT_TEXT_LIMIT)
  bool yesNo = false;      ///< a number 1 or 0 labelled yes and no
  bool whole = false;      ///< a count: a whole-number format (F8.0, %8.0g)
  std::string format = {};                   ///< a display format of the format written; empty: by whole
  std::string labelSet = {};                 ///< the name of its value labels; empty for none
  std::vector<StatValueLabel> valueLabels = {};
};

/// The file formats written.
enum class StatFormat { Sav, Dta };

/// A column name as the format allows it: letters, digits and '_', not
/// beginning with a digit, at most 32 bytes; a name already taken gets _2, _3...
std::string statVariableName(std::string_view name, const std::vector<std::string>& taken);

/// Writes rowCount rows, each taken from nextRow into the vector given (one
/// value per column), to sink; the error text, or empty. A Stata file with a
/// strL column takes the rows twice: its texts first, then the file, with
/// restart() between (false when the rows cannot be read again).
std::string writeStatFile(StatFormat format, const std::vector<StatOutputColumn>& columns, long rowCount,
                          const std::function<bool(std::vector<StatValue>& row)>& nextRow,
                          const std::function<bool(std::string_view bytes)>& sink,
                          const std::function<bool()>& restart = {});

/// The longest text of a Stata str# column; a longer one makes the column a
/// strL, which holds any text.
inline constexpr std::size_t STAT_TEXT_LIMIT = 2045;
/// The longest text of an SPSS string variable (a very long string) that
/// ReadStat writes whole: SPSS allows 32,767 bytes, of which ReadStat keeps 32,766.
inline constexpr std::size_t SPSS_TEXT_LIMIT = 32766;

/// The longest text a column of the format holds whole; 0: any.
inline constexpr std::size_t textLimitOf(StatFormat format) { return format == StatFormat::Sav ? SPSS_TEXT_LIMIT : 0; }

}  // namespace batch
