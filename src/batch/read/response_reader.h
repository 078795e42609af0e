#pragma once
// Reads one response file with the interactive program's own reader (textio's
// response file), as LOAD reads it, and notes the items that LOAD reads
// although their text is not a plain number, quoted as the companion quotes texts.

#include <string>

#include "platform/files.h"
#include "textio/response_file.h"

namespace batch {

/// What was read from one response file: the items, the warnings, the error.
using SheetReading = textio::ResponseReading;

/// Reads the first 90 number items of the file at hostPath (any path the
/// file system opens: the companion passes its operands as given).
SheetReading readResponseFile(platform::FileReader& files, const std::string& hostPath);

}  // namespace batch
