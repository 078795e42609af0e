#pragma once
// A table read for scoring: its header gives the layout, each row a subject's
// raw answers with its kept and group fields. The rows are held back until
// the table's coding is settled; a table that contradicts it is refused as a
// whole. Past the hold limit only the evidence is gathered, and the table is
// read a second time, so that memory stays flat. Kept columns of dates of one
// form are judged the same way: the whole column is seen before a row of it
// is handed on, and then written as ISO 8601.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "batch/results/answers.h"
#include "batch/read/table_input.h"
#include "batch/read/table_source.h"
#include "batch/read/written_dates.h"

namespace batch {

/// How the rows of a table are read for scoring (from the command line).
struct TableReading {
  ColumnChoice columns;
  MissingMarkers missing;
  AnswerCoding coding;
  std::size_t holdLimit = 4096;  ///< rows held while the coding (or a kept column's dates) is not settled
  /// A kept column whose every non-empty value is a date of one form other
  /// than ISO is handed on as ISO 8601 dates (the scores' --keep); else every
  /// kept field as it stands (compare's order column, judged on its own).
  bool keptDates = false;
  DateOrder dateOrder = DateOrder::Unset;  ///< --date-order: how the kept columns' slashed dates read
};

/// One data row of a table.
struct TableSubject {
  long line = 0;                   ///< the line the row starts on (the row's number in a statistical file)
  RowReading row;                  ///< the subject and its raw answers, or why not
  std::vector<std::string> kept;   ///< the fields of the --keep columns, in their order
  std::vector<bool> keptNumeric;   ///< whether each kept column holds numbers by the table's own types
  std::shared_ptr<const KeptDictionary> keptDictionary;  ///< a statistical file's labels of the kept columns
  std::string idName;              ///< the header of the subject column; empty when the line is the subject
  bool idNumeric = false;          ///< the subject column holds numbers by the table's own types
  std::string group;               ///< the field of the --group-by column (an SPSS or Stata code's value label, where it has one)
  std::string groupCode;           ///< that code, when group is its value label; else empty
  std::string date;                ///< the field of the date column, when it holds an ISO date
};

/// Where the rows go.
struct TableScanEvents {
  std::function<void(const TableSubject& subject)> subject;
  /// A table or a record that failed; line 0 when it concerns the whole table.
  std::function<void(long line, const std::string& message)> failure;
  /// A warning about the table as a whole (a kept column of dates copied as it stands).
  std::function<void(const std::string& message)> warning = {};
};

/// Reads the table and hands on its rows (all of them, or none when its coding is refused).
void scanTable(platform::FileReader& fs, const TableFile& tableFile, const TableReading& reading,
               const TableScanEvents& events);

}  // namespace batch
