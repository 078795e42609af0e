#pragma once
// Small files that a server keeps beside its data: read whole with a bound,
// listed, removed, and written whole through the atomic replace. No name is
// followed through a symbolic link unless the caller asks for it.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

/// Reads a regular file whole, at most limit bytes (a larger one is Refused).
/// followLinks false: a symbolic link in the last entry is AccessDenied.
FileError readSmallFile(const std::string& path, std::size_t limit, bool followLinks, std::string& text);

/// Writes a file whole or not at all (the system's atomic replace), never
/// through a symbolic link; a new file gets the mode (less the umask), an old
/// one keeps its own.
FileError writeSmallFile(const std::string& path, const std::string& text, mode_t newFileMode);

/// What a path is, without following a link in its last entry.
enum class EntryKind { Missing, RegularFile, Link, Other };
EntryKind entryKind(const std::string& path);

/// Whether the file that the path names may be written by users other than its owner.
bool writableByOthers(const std::string& path);

/// The names of a directory's entries, hidden ones included ("." and ".." left out).
FileError directoryNames(const std::string& directory, std::vector<std::string>& names);

/// Makes the directory the working directory; false when it is none that may be entered.
bool enterDirectory(const std::string& path);

/// Takes an exclusive lock on the working directory for the rest of the process's life, so
/// that a second server of the same folder can tell; false when another process holds it.
bool lockWorkingDirectory();

/// A regular file of a directory and when it was last changed (seconds since the epoch).
struct DirectoryFile {
  std::string name;
  std::int64_t modified = 0;
};

/// The regular files of a directory whose names are not hidden (no leading "."); a symbolic
/// link is not followed and not listed.
FileError regularFiles(const std::string& directory, std::vector<DirectoryFile>& files);

/// Removes a file's name (never a directory's); false when it could not be removed.
bool removeFile(const std::string& path);

}  // namespace platform
