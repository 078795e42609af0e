/*
 * Builds the new contents in a temporary file and swaps it in with one rename. The calls run
 * begin, write, commit and share fd_: while it is -1, write and commit give Refused and discard
 * does nothing. A failed write keeps the file open until discard, another begin or the destructor
 * removes it, so the caller must not commit after one.
 */
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files_posix.h"
#include "platform/output_file.h"

namespace platform {

FileError ReplacementOutput::begin(const std::string& path) {
  discard();
  // A file size limit must show as a failed write, not end the process.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::size_t slash = path.find_last_of('/');
  // "notes.txt" gives ".", "/notes.txt" gives "/" and "a/b.txt" gives "a".
  directory_ = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return FileError::AccessDenied;
  mode_t mode = 0;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return FileError::AccessDenied;
    if (::access(path.c_str(), W_OK) != 0) return fileErrorFromErrno(errno);
    mode = st.st_mode & 07777;
  } else {
    if (errno != ENOENT) return fileErrorFromErrno(errno);
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 makes a
    // new file 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // "a/b.txt" gives "a/.b.txt.XXXXXX": the same directory, because rename cannot cross file
  // systems. mkostemp overwrites the X's, hence the writable copy.
  std::string pattern = (directory_ == "/" ? "/" : directory_ + "/") + "." + base + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileError::PathNotFound : fileErrorFromErrno(errno);
  ::fchmod(fd, mode);
  fd_ = fd;
  target_ = path;
  temporary_ = name.data();
  return FileError::None;
}

FileError ReplacementOutput::write(std::string_view bytes) {
  if (fd_ < 0) return FileError::Refused;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fileErrorFromErrno(errno);
    }
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return FileError::None;
}

FileError ReplacementOutput::commit() {
  if (fd_ < 0) return FileError::Refused;
  // The data must reach the disk before the rename, or a crash could leave the name on an
  // incomplete file.
  if (::fsync(fd_) != 0) {
    const FileError error = fileErrorFromErrno(errno);
    discard();
    return error;
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const FileError error = fileErrorFromErrno(errno);
    discard();
    return error;
  }
  ::close(fd_);
  fd_ = -1;
  temporary_.clear();
  // Syncing the directory makes the rename itself last; the new file is already in place, so a
  // failure here is not reported.
  const int dirFd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return FileError::None;
}

void ReplacementOutput::discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace platform
