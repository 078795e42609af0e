// The scoring: the stream of subjects, each checked, scored and written as it comes.

#include "batch/cli/command_parts.h"

namespace batch {

int runScore(RunContext& context) {
  context.writer.begin();
  std::vector<Input> inputs;
  for (const Source& source : context.options.sources) inputs.push_back(resolveInput(source));
  // Once the output refused bytes nothing more can be written, and nothing more is read.
  SubjectScores scores;  // one room for every subject's scores in turn
  context.subjectsWritten = 0;
  StreamSettings settings = streamSettings(context.options);
  settings.uniqueSubjects = true;  // one row a subject: a code twice is likely a fault
  settings.keptDates = true;       // a kept column of dates comes out as ISO 8601, whatever the table's form
  settings.dateOrder = context.options.dateOrder;
  readSubjects(inputs, settings, context.files, context.diagnostics,
               [&] { return context.output.failed(); },
               [&](Subject& subject) {
                 reportWarnings(subject, context.diagnostics);
                 if (!scoreChecked(subject, context, scores)) return;
                 if (const std::string error = context.writer.subject(scores); !error.empty())
                   context.diagnostics.fail({sourceName(scores.source), 0, error});
                 else ++*context.subjectsWritten;
                 if (const std::string warning = context.writer.subjectWarning(); !warning.empty())
                   context.diagnostics.warn(sourceName(scores.source), warning);
               });
  if (const std::string error = context.writer.end(); !error.empty()) {
    context.diagnostics.note(error);
    return program::EXIT_FAILED;
  }
  if (const std::size_t replaced = context.writer.controlsReplaced(); replaced > 0)
    context.diagnostics.warn(context.options.outputPath.empty() ? "standard output" : context.options.outputPath,
                             std::to_string(replaced) + " control character" + (replaced == 1 ? "" : "s") +
                                 " of the CSV's text fields replaced by U+FFFD");
  return program::EXIT_OK;
}

std::string checkScore(const Options&, std::size_t files, std::size_t tables) {
  return files + tables == 0 ? "no response file, directory, '-' or --csv table to score" : "";
}

}  // namespace batch
