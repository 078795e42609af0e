#pragma once
// What the options say to the readers, as the readers' own plain settings.

#include <string>

#include "batch/cli/options.h"
#include "batch/read/sources.h"

namespace batch {

/// How the sources are read.
StreamSettings streamSettings(const Options& options);

/// The norms of the run: --norms with --group, --group-by, or compare's --clinical and --normal.
NormsLoad loadNorms(const Options& options, RunFiles files);

/// What the formats show, by the options and the norms read.
FormatSettings formatSettings(const Options& options, const NormsLoad& norms);

/// The usage error when the output file of -o is also one of the run's inputs
/// (a source or --norms; the same file, through links too, or a file of a
/// directory operand); empty when it is none of them. Looked at before anything is read.
std::string outputClash(const Options& options);

/// The usage error of files that the run cannot use as given, looked at before
/// anything is read: an -o that is a directory, and verify's two entries that
/// are one file (which always agrees with itself); empty when there is none.
std::string unusableFiles(const Options& options);

}  // namespace batch
