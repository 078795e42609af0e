#pragma once
// A directory's regular files in name order, with memory that does not grow
// with the directory: the names are taken a bounded batch at a time, each
// batch the smallest names after the last one given, in passes over the directory.

#include <functional>
#include <string>

#include "platform/files.h"

namespace batch {

/// How many names one pass holds.
inline constexpr std::size_t NAME_BATCH = 32768;

/// Calls visit with each regular, not hidden file name of the directory, in
/// byte order; the error of the directory's reading, None when all were seen.
/// stopSignal, when given, is checked between entries (Interrupted once one came).
platform::FileError forEachFileInNameOrder(const std::string& directory,
                                           const std::function<void(const std::string& name)>& visit,
                                           std::size_t batch = NAME_BATCH, int (*stopSignal)() = nullptr);

}  // namespace batch
