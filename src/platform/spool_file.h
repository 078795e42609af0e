#pragma once
// A scratch file for bytes that are written once and read back once, in
// order: a file in the temporary directory that has no name, so that nothing
// of it is left whatever way the program ends.

#include <cstddef>
#include <string_view>

#include "platform/files.h"

namespace platform {

/// One scratch file; made at the first write.
class SpoolFile {
 public:
  SpoolFile() = default;
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;
  ~SpoolFile();

  /// Appends bytes.
  FileError write(std::string_view bytes);
  /// Goes back to the first byte for reading.
  FileError rewind();
  /// Reads up to size bytes; none at the end.
  BlockRead read(char* buffer, std::size_t size);

 private:
  FileError open();
  int fd_ = -1;
};

}  // namespace platform
