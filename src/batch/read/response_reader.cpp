#include "batch/read/response_reader.h"

#include "batch/common/text.h"

namespace batch {

SheetReading readResponseFile(platform::FileReader& files, const std::string& hostPath) {
  return textio::readResponseFileAt(files, hostPath, excerpt);
}

}  // namespace batch
