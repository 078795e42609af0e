// key: the scoring key.

#include "batch/cli/command_parts.h"

namespace batch {

// The key is written as fixed text by keyText, so the chosen output format plays no part here and
// the run succeeds without reading an input.
int runKey(RunContext& context) {
  context.output.write(keyText(context.key));
  return program::EXIT_OK;
}

// An empty result accepts the command line; parseCommandLine hands the text to its usage
// collector, which ignores an empty one.
std::string checkKey(const Options&, std::size_t files, std::size_t tables) {
  return files + tables > 0 ? "'key' takes no files" : "";
}
std::string keyText(const ScoringKey& key) {
  std::string text = "The scoring key of scl90: nine subscales and the additional items.\n\n";
  for (int i = 0; i < SCALE_COUNT; ++i) {
    // Pads the short name to 6 columns. The subtraction is unsigned, so a short name must not be
    // longer than 6 characters; one of 3 gets 3 blanks.
    std::string line = std::string(SCALE_SHORT_NAMES[i]) + std::string(6 - std::string(SCALE_SHORT_NAMES[i]).size(), ' ');
    // Pads the name to 27 columns, 7 blanks after one of 20 characters; a name of 27 or more still
    // gets one blank, so that it stays apart from the count.
    line += key.names[i] + std::string(key.names[i].size() < 27 ? 27 - key.names[i].size() : 1, ' ');
    line += (key.items[i].size() < 10 ? " " : "") + std::to_string(key.items[i].size()) + " items:";
    for (int item : key.items[i]) line += " " + std::to_string(item);
    text += line + "\n";
  }
  return text;
}

}  // namespace batch
