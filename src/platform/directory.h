#pragma once
// The companion's look at paths and directories: what a path is, and the
// names of a directory's regular files.

#include <functional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

/// What a path names, following symbolic links.
enum class PathKind { Missing, Directory, Other };

/// What the path names; Missing also when it cannot be looked at.
PathKind pathKind(const std::string& path);

/// Calls regularFile with the name of each regular file of the directory (a
/// symbolic link counts as what it leads to), in the directory's own order,
/// hidden names (a leading ".") left out. The error of the directory's opening or
/// reading; None when every entry was seen.
FileError forEachRegularFile(const std::string& directory, const std::function<void(std::string_view)>& regularFile);

}  // namespace platform
