#pragma once
// Any table the companion reads, as rows of named columns: a text table
// (CSV, or semicolon- or tab-separated, UTF-8 or UTF-16) or an SPSS, Stata or
// SAS file. The scoring and the commands that read long tables share it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch/read/row_fields.h"
#include "batch/read/stat_file.h"
#include "platform/files.h"

namespace batch {

/// A table to read.
struct TableFile {
  std::string path;  ///< "-" is standard input (a text table)
  TableKind kind = TableKind::Text;
  std::optional<char> delimiter;  ///< --delimiter; empty: taken from the header line
  int (*stopSignal)() = nullptr;  ///< checked before each read of a statistical file or workbook (null: none)
  std::string sheet = {};  ///< --sheet: a workbook's sheet; empty: the first that names the item columns
};

/// The table of --csv (always text) or --table (by the extension).
TableFile tableFileOf(const std::string& path, bool byExtension, std::optional<char> delimiter,
                      const std::string& sheet = {});

/// Whether a header names item columns: ten or more items of one prefix (a
/// workbook's sheet that does is the one read).
bool namesItemColumns(const std::vector<std::string>& names);

/// What a reading hands on, in order; header() returning false ends it.
struct TableEvents {
  /// The header row: the names, which of them are numeric (statistical files; none
  /// in a text table or a workbook), and the separator (',' for a statistical file or a workbook).
  std::function<bool(const std::vector<std::string>& names, const std::vector<bool>& numeric, char separator)>
      header;
  /// A data row with its line (its row number in a statistical file, from 1);
  /// the fields are valid during the call only. Empty lines of a text table and
  /// a workbook's rows without a value are passed over.
  std::function<void(long line, const RowFields& fields)> row;
  /// A record that could not be read and was passed over.
  std::function<void(long line, const std::string& problem)> badRecord;
  /// A statistical file's labels and formats, before the header (filled as the reading goes on).
  std::function<void(const std::shared_ptr<const StatDictionary>& dictionary)> dictionary = {};
};

/// Why a table could not be read (on), and the line where that happened (0: the table as a whole).
struct TableFailure {
  long line = 0;
  std::string message;
};

/// Reads a table through the file system (standard input's for "-").
std::optional<TableFailure> readTable(platform::FileReader& fs, const TableFile& tableFile, const TableEvents& events);

}  // namespace batch
