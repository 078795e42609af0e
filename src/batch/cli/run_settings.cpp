/*
 * Turns the parsed options into the plain settings that the readers, the norms loader and the
 * formats take, and looks for files that the run cannot use as given. The functions keep no state
 * between calls. Norms come before format settings, because what the output shows depends on which
 * norms were found. The two file checks return a message, or an empty string when nothing stands
 * in the way.
 */
#include "batch/cli/run_settings.h"

#include "batch/common/text.h"
#include "batch/read/input_files.h"
#include "platform/directory.h"

namespace batch {

StreamSettings streamSettings(const Options& options) {
  // The values are matched by position, so their order must follow the members of StreamSettings.
  // Members not listed keep their defaults; runScore sets uniqueSubjects, keptDates and dateOrder
  // on the result itself.
  return {options.columns, options.missing, options.coding, options.delimiter, options.sheet, options.followLinks};
}

NormsLoad loadNorms(const Options& options, RunFiles files) {
  // The braced list selects the overload that takes plain settings, so this is no recursion. Its
  // five values are positional too.
  return loadNorms({options.normsPath, options.normGroup, options.columns.groupColumn, options.clinicalGroup,
                    options.normalGroup},
                   files);
}

FormatSettings formatSettings(const Options& options, const NormsLoad& norms) {
  FormatSettings settings;
  // compare --clinical --normal without --group: the T-scores against the normal group.
  settings.withT = norms.norms.has_value() || norms.groups.has_value() || norms.normal.has_value();
  // The group of --group goes before compare's normal group. With a group per subject and neither
  // of these, normGroup keeps its default and groupPerSubject tells the formats.
  if (norms.norms) settings.normGroup = norms.norms->group;
  else if (norms.normal) settings.normGroup = norms.normal->group;
  // The cutoff lies between two groups, so it needs both the clinical and the normal norms.
  settings.withCutoff = norms.clinical && norms.normal;
  settings.criticalItems = options.criticalItems;
  settings.withItems = options.withItems;
  settings.keptNames = options.columns.keep;
  settings.groupPerSubject = norms.groups.has_value();
  settings.caseT = options.caseT;
  return settings;
}

// Gathers the paths of the sources and the norms file as given; the overload called at the end
// does the comparing.
std::string outputClash(const Options& options) {
  std::vector<std::string> inputs;
  for (const Source& source : options.sources) inputs.push_back(source.path);
  if (!options.normsPath.empty()) inputs.push_back(options.normsPath);
  return outputClash(options.outputPath, inputs);
}

std::string unusableFiles(const Options& options) {
  if (!options.outputPath.empty() && platform::pathKind(options.outputPath) == platform::PathKind::Directory)
    return "the output '" + terminalText(options.outputPath) + "' is a directory: give -o a file name, such as " +
           terminalText(joinPath(options.outputPath, "scores.csv"));
  // Other counts of sources are refused by checkVerify; stopping here also keeps the two index
  // accesses below in range.
  if (options.command != Command::Verify || options.sources.size() != 2) return {};
  auto identity = [](const std::string& path) {
    // Standard input has no path to look up, so its descriptor is asked instead. This lets "verify
    // - a.txt < a.txt" be matched as one file.
    return isStandardInput(path) ? platform::identityOfDescriptor(0) : platform::identityOf(path);
  };
  const std::string& first = options.sources[0].path;
  const std::string& second = options.sources[1].path;
  const std::optional<platform::FileIdentity> a = identity(first), b = identity(second);
  // When either identity cannot be had, nothing is known about sameness and no refusal is made.
  if (!a || !b || !a->sameFileAs(*b)) return {};
  return "'" + terminalText(first) + "' and '" + terminalText(second) +
         "' are the same file, which agrees with itself: verify compares two entries of one form, each in a file of its own";
}

}  // namespace batch
