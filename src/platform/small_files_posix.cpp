/*
 * Carries out small-file and folder operations through direct POSIX calls, reporting failures as a
 * FileError, a kind or a plain bool. The state the functions share is the process's working
 * directory: relative paths are resolved against it, so enterDirectory has to come before
 * lockWorkingDirectory for the lock to fall on the entered folder. A write looks at entryKind
 * before it hands the text to FileReplacement, and regularFiles filters what directoryNames
 * collects.
 */
#include "platform/small_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files_posix.h"
#include "platform/replace_file.h"

namespace platform {

FileError readSmallFile(const std::string& path, std::size_t limit, bool followLinks, std::string& text) {
  // O_NONBLOCK keeps the open of a FIFO without a writer from hanging; the fstat below then turns
  // it away as not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
  if (fd < 0) return errno == ELOOP ? FileError::AccessDenied : fileErrorFromErrno(errno);
  struct stat st {};
  FileError result = FileError::None;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result = FileError::AccessDenied;
  } else if (static_cast<unsigned long long>(st.st_size) > limit) {
    result = FileError::Refused;
  } else {
    text.clear();
    char buffer[8192];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        result = fileErrorFromErrno(errno);
        break;
      }
      if (got == 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
      // The file may grow after fstat, so the bound is checked again on the bytes really read. On
      // this refusal text holds a partial read, up to one buffer past limit.
      if (text.size() > limit) {
        result = FileError::Refused;
        break;
      }
    }
  }
  ::close(fd);
  return result;
}

FileError writeSmallFile(const std::string& path, const std::string& text, mode_t newFileMode) {
  if (entryKind(path) == EntryKind::Link) return FileError::AccessDenied;
  const std::size_t slash = path.rfind('/');
  // "data/a.txt" splits into "data" and "a.txt", "/a.txt" into "/" and "a.txt", and a bare "a.txt"
  // is taken from ".".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return errno == ENOENT || errno == ENOTDIR ? FileError::PathNotFound : fileErrorFromErrno(errno);
  ReplaceOptions options;
  options.newFileMode = newFileMode;
  FileError result = FileError::None;
  {
    // The inner block ends the replacement's life before the directory descriptor it was given is
    // closed.
    FileReplacement file(options);
    result = file.begin(directory, name);
    if (result == FileError::None) result = file.write(text);
    if (result == FileError::None) result = file.commit();
  }
  ::close(directory);
  return result;
}

EntryKind entryKind(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return EntryKind::Missing;
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  return S_ISREG(st.st_mode) ? EntryKind::RegularFile : EntryKind::Other;
}

bool writableByOthers(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

FileError directoryNames(const std::string& directory, std::vector<std::string>& names) {
  DIR* folder = ::opendir(directory.c_str());
  if (folder == nullptr) return fileErrorFromErrno(errno);
  names.clear();
  // readdir returns null both at the end and on an error; only errno tells them apart, so it is
  // zeroed first and saved before closedir can change it.
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const int error = errno;
  ::closedir(folder);
  return error == 0 ? FileError::None : fileErrorFromErrno(error);
}

FileError regularFiles(const std::string& directory, std::vector<DirectoryFile>& files) {
  std::vector<std::string> names;
  const FileError error = directoryNames(directory, names);
  files.clear();
  // After a listing that broke off, the names gathered so far are still examined, and the error is
  // returned beside them. An entry that vanished meanwhile fails fstatat and is skipped.
  for (const std::string& name : names) {
    struct stat st {};
    if (name.empty() || name[0] == '.') continue;
    if (::fstatat(AT_FDCWD, (directory + "/" + name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) files.push_back(DirectoryFile{name, static_cast<std::int64_t>(st.st_mtime)});
  }
  return error;
}

bool enterDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

bool lockWorkingDirectory() {
  // The descriptor stays open (and the lock held) until the process ends.
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;  // nothing to lock: the folder's own checks meet whatever is wrong
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  const bool busy = errno == EWOULDBLOCK;
  ::close(fd);
  // Only a lock held elsewhere gives false; a file system that cannot lock counts as success.
  return !busy;
}

// A name that is already gone counts as removed.
bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace platform
