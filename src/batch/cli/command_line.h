#pragma once
// The companion's command line, GNU style: options before or after the
// operands, --help and --version, a usage error as one line and status 2.

#include <optional>
#include <string>
#include <vector>

#include "batch/cli/options.h"

namespace batch {

/// The options, or the usage error that the command line holds.
struct CommandLine {
  Options options;
  std::string usageError;  ///< empty when the command line is good
};

/// Reads the command line (argv[0] is the program's name).
CommandLine parseCommandLine(int argc, char** argv);

/// The text of --help.
std::string helpText();

/// The text of --version.
std::string versionText();

}  // namespace batch
