#pragma once
// Reads one response file with the interactive program's own reader (the
// text files of textio), as LOAD reads it, and notes the items that LOAD reads
// although their text is not a plain number.

#include <string>
#include <vector>

#include "platform/files.h"
#include "core/sheet.h"

namespace batch {

/// What was read from one response file.
struct SheetReading {
  core::ScoreSheet sheet{};  ///< items 1 to 90 as LOAD gives them
  std::vector<std::string> warnings;  ///< one per item that is not a plain number
  std::string error;  ///< empty when all 90 items were read
};

/// Reads the first 90 number items of the file at hostPath (any path the
/// file system opens: the companion passes its operands as given).
SheetReading readResponseFile(platform::FileReader& files, const std::string& hostPath);

}  // namespace batch
