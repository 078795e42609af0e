#pragma once
// A table of entries for double-entry verification, read row by row.

#include <vector>

#include "batch/common/run_error.h"
#include "batch/read/table_input.h"
#include "batch/read/table_source.h"
#include "batch/results/verify.h"
#include "platform/files.h"

namespace batch {

/// A table of entries as read: its rows, or every reason it cannot be
/// compared (the table, a record or a row that cannot be read, a subject
/// named twice), each with program::EXIT_USAGE.
struct EntryTable {
  std::vector<EntryRow> rows;
  std::vector<RunError> errors;
};

/// Reads a table of entries; its answers are kept as they stand, not recoded or checked.
EntryTable readEntryTable(platform::FileReader& fs, const TableFile& tableFile, const ColumnChoice& columns,
                          const MissingMarkers& missing);

}  // namespace batch
