#include "batch/cli/run_settings.h"

namespace batch {

StreamSettings streamSettings(const Options& options) {
  return {options.columns, options.missing, options.coding, options.delimiter, options.sheet, options.followLinks};
}

NormsLoad loadNorms(const Options& options, RunFiles files) {
  return loadNorms({options.normsPath, options.normGroup, options.columns.groupColumn, options.clinicalGroup,
                    options.normalGroup},
                   files);
}

FormatSettings formatSettings(const Options& options, const NormsLoad& norms) {
  FormatSettings settings;
  // compare --clinical --normal without --group: the T-scores against the normal group.
  settings.withT = norms.norms.has_value() || norms.groups.has_value() || norms.normal.has_value();
  if (norms.norms) settings.normGroup = norms.norms->group;
  else if (norms.normal) settings.normGroup = norms.normal->group;
  settings.withCutoff = norms.clinical && norms.normal;
  settings.criticalItems = options.criticalItems;
  settings.withItems = options.withItems;
  settings.keptNames = options.columns.keep;
  settings.groupPerSubject = norms.groups.has_value();
  settings.caseT = options.caseT;
  return settings;
}

std::string outputClash(const Options& options) {
  std::vector<std::string> inputs;
  for (const Source& source : options.sources) inputs.push_back(source.path);
  if (!options.normsPath.empty()) inputs.push_back(options.normsPath);
  return outputClash(options.outputPath, inputs);
}

}  // namespace batch
