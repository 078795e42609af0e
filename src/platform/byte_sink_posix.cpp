#include <cerrno>

#include <unistd.h>

#include "platform/byte_sink.h"

namespace platform {

void FdByteSink::write(std::string_view bytes) { writeAll(fd_, bytes); }

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace platform
