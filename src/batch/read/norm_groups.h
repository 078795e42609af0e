#pragma once
// Every group of a norms file, for a table whose subjects each name their own
// (--group-by): each group is read and checked as --group would read it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/results/norms.h"
#include "platform/files.h"

namespace batch {

/// The groups of a norms file, in the order of their first row.
struct NormGroups {
  std::vector<NormTable> tables;
  /// The group of that name (exact, blanks around it aside), or null.
  const NormTable* find(std::string_view group) const;
};

/// The groups, or the error that names the line at fault.
struct NormGroupsReading {
  std::optional<NormGroups> groups;
  std::string error;
  long line = 0;
};

/// Reads every group of a norms file held in memory.
NormGroupsReading readNormGroups(std::string_view bytes);

/// The longest norms file read for --group-by.
inline constexpr std::size_t NORMS_FILE_LIMIT = 1 << 20;

/// Reads the whole of a file (at most limit bytes) into bytes; the host's error, or None.
platform::FileError readWholeFile(platform::FileReader& fs, const std::string& path, std::size_t limit,
                                  std::string& bytes, bool& tooLong);

}  // namespace batch
