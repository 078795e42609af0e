#pragma once
// The failure that a host's refusal of a file operation is: the one mapping
// from the file services' reasons to the system's failure texts.

#include "platform/files.h"
#include "textio/failure.h"

namespace textio {

/// What was being done when the host refused.
enum class FileOperation {
  OpenForOutput,  ///< a file opened (or created) to be written
  OpenForInput,   ///< an existing file opened to be read
  Transfer,       ///< a read, a write or the commit of an open file
  Any,            ///< the companion's files, named by what the host said
};

/// The failure for a refusal; error is not None.
Failure fileFailure(platform::FileError error, FileOperation operation);

}  // namespace textio
