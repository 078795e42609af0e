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

std::string outputClash(const Options& options) {
  std::vector<std::string> inputs;
  for (const Source& source : options.sources) inputs.push_back(source.path);
  if (!options.normsPath.empty()) inputs.push_back(options.normsPath);
  return outputClash(options.outputPath, inputs);
}

}  // namespace batch
