/*
 * Keeps a nameless scratch file behind one descriptor, which the first write opens and the
 * destructor closes. Writing and sequential reading share that descriptor's offset, so rewind has
 * to come between writing the bytes and reading them back in order; readAt uses pread and leaves
 * the offset alone. Calls interrupted by a signal are tried again.
 */
#include "platform/spool_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/files_posix.h"

namespace platform {

SpoolFile::~SpoolFile() {
  if (fd_ >= 0) ::close(fd_);
}

FileError SpoolFile::open() {
  const char* variable = std::getenv("TMPDIR");
  const std::string directory = variable != nullptr && *variable != '\0' ? variable : "/tmp";
  fd_ = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) return FileError::None;
  // A file system without O_TMPFILE: a named file, removed at once.
  std::string name = directory + "/scl90-spool-XXXXXX";
  // mkostemp replaces the six X in place, so name then holds the real path for unlink. The open
  // descriptor keeps the data alive without a name.
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return fileErrorFromErrno(errno);
  ::unlink(name.c_str());
  return FileError::None;
}

FileError SpoolFile::write(std::string_view bytes) {
  if (fd_ < 0)
    if (const FileError error = open(); error != FileError::None) return error;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fileErrorFromErrno(errno);
    }
    // A write may take only part: if 300 of 1000 bytes went out, the loop goes on with the other
    // 700.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return FileError::None;
}

FileError SpoolFile::rewind() {
  if (fd_ < 0) return FileError::None;
  return ::lseek(fd_, 0, SEEK_SET) < 0 ? fileErrorFromErrno(errno) : FileError::None;
}

BlockRead SpoolFile::read(char* buffer, std::size_t size) {
  if (fd_ < 0) return {};
  for (;;) {
    const ssize_t count = ::read(fd_, buffer, size);
    if (count >= 0) return BlockRead{static_cast<std::size_t>(count), FileError::None};
    if (errno != EINTR) return BlockRead{0, fileErrorFromErrno(errno)};
  }
}

BlockRead SpoolFile::readAt(std::uint64_t offset, char* buffer, std::size_t size) {
  if (fd_ < 0) return {};
  for (;;) {
    const ssize_t count = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    if (count >= 0) return BlockRead{static_cast<std::size_t>(count), FileError::None};
    if (errno != EINTR) return BlockRead{0, fileErrorFromErrno(errno)};
  }
}

std::size_t spoolAfter(std::size_t normally) {
  const char* variable = std::getenv("SCL90_TEST_SPOOL_AFTER");
  if (variable == nullptr || *variable == '\0') return normally;
  char* end = nullptr;
  const unsigned long long bytes = std::strtoull(variable, &end, 10);
  // The whole value must be a number: "4096" gives 4096, while "4k" stops at the k and gives
  // normally.
  return *end == '\0' ? static_cast<std::size_t>(bytes) : normally;
}

}  // namespace platform
