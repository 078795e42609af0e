// summary: the statistics of a sample.

#include "batch/cli/command_parts.h"

#include "batch/results/sample_statistics.h"

namespace batch {

int runSummary(RunContext& context) {
  SampleStatistics sample = startSample(context.key);
  // The sample is the running state: scoreEach adds one subject at a time, and summarize must come
  // after it.
  scoreEach(context, [&](Subject& subject, const SubjectScores& scores) { addSubject(sample, scores, subject.sheet); });
  context.output.write(context.format.summary(summarize(sample), context.key));
  return program::EXIT_OK;
}

std::string checkSummary(const Options& options, std::size_t files, std::size_t tables) {
  // The predicate marks the formats without a summary function, since runSummary calls that
  // function without a test of its own.
  if (std::string refusal = refusedFormat(options, "summary", [](const FormatRow& row) { return !row.summary; });
      !refusal.empty())
    return refusal;
  // "--norms FILE --group NAME" passes the general checks of parseCommandLine, so it has to be
  // refused here.
  if (!options.normsPath.empty() || !options.normGroup.empty() || !options.columns.groupColumn.empty())
    return "'summary' takes no norms and no group";
  return files + tables == 0 ? "'summary' needs response files, directories or tables" : "";
}

}  // namespace batch
