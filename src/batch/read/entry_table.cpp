/*
 * Gathers a table's rows and errors through the callbacks it hands to readTable: the header
 * settles the layout, and each record is then read by it. A faulty row becomes an error entry and
 * is left out of the rows, so one reading can report several faults. Doubled subjects are sought
 * last, among the accepted rows.
 */
#include "batch/read/entry_table.h"

#include "batch/common/text.h"

namespace batch {

EntryTable readEntryTable(platform::FileReader& fs, const TableFile& tableFile, const ColumnChoice& columns,
                          const MissingMarkers& missing) {
  EntryTable table;
  // Set by the header callback and dereferenced by the row callback, which may run only after a
  // header was accepted.
  std::optional<TableLayout> layout;
  const auto error = [&](long line, std::string message) {
    table.errors.push_back({tableFile.path, line, std::move(message), program::EXIT_USAGE});
  };
  TableEvents events{
      [&](const std::vector<std::string>& names, const std::vector<bool>&, char separator) {
        LayoutReading reading = readTableLayout(names, columns, separator);
        if (!reading.layout) error(0, reading.error);
        layout = reading.layout;
        return layout.has_value();
      },
      [&](long line, const RowFields& fields) {
        RowReading row = readTableRow(*layout, fields, missing);
        if (!layout->subjectColumn) row.subject = std::to_string(line);
        if (!row.error.empty()) {
          error(line, "subject " + excerpt(row.subject) + ": " + row.error);
          return;
        }
        table.rows.push_back({std::move(row.subject), tableFile.path + ":" + std::to_string(line), row.sheet});
      },
      [&](long line, const std::string& problem) { error(line, problem); }};
  if (const std::optional<TableFailure> failure = readTable(fs, tableFile, events)) error(failure->line, failure->message);
  for (const std::string& doubled : doubledSubjects(table.rows))
    error(0, "subject " + doubled + ": a subject can be matched by one row only");
  return table;
}

}  // namespace batch
