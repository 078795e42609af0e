#pragma once
// A norms file (CSV, header group,scale,mean,sd and an optional reliability)
// read into one group's norms, every row checked.

#include <optional>
#include <string>
#include <string_view>

#include "batch/read/csv_reader.h"
#include "batch/results/norms.h"

namespace batch {

/// The norms of the group, or the error that names the line at fault.
struct NormsReading {
  std::optional<NormTable> table;
  std::string error;  ///< "LINE: message" or a message about the whole file
  long line = 0;      ///< the line of the error; 0 when it concerns the whole file
};

/// Reads a norms file and takes the group's norms; every row is checked.
NormsReading readNorms(CsvReader& reader, std::string_view group);

}  // namespace batch
