#pragma once
// A scratch file for bytes that are written once and read back, in order or
// from any place: a file in the temporary directory ($TMPDIR, else /tmp) that
// has no name, so that nothing of it is left whatever way the program ends.

#include <cstddef>
#include <cstdint>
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
  /// Reads up to size bytes from offset on, leaving the place of read and write.
  BlockRead readAt(std::uint64_t offset, char* buffer, std::size_t size);

 private:
  FileError open();
  int fd_ = -1;
};

/// The bytes to hold in memory before spooling: normally given, or the number
/// in the variable SCL90_TEST_SPOOL_AFTER, which tests set to spool early.
std::size_t spoolAfter(std::size_t normally);

}  // namespace platform
