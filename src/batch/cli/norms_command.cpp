// norms: a norms file built from a reference sample.

#include "batch/cli/command_parts.h"

#include "batch/common/text.h"
#include "batch/formats/norms_writer.h"
#include "batch/read/table_source.h"

namespace batch {

// Gathers the scores by group while scoreEach runs, and builds the norms file only afterwards,
// since its figures need the whole sample.
int runNorms(RunContext& context) {
  const Options& options = context.options;
  GroupSamples samples(context.key);
  scoreEach(context, [&](Subject& subject, const SubjectScores& scores) {
    // Without a group column the whole sample is one group, named by --group; checkNorms has made
    // sure that this name is not empty.
    if (options.columns.groupColumn.empty()) {
      samples.add(options.normGroup, scores, subject.sheet);
      return;
    }
    // A subject without a group and one whose field is empty once trimmed take the same path
    // below. The view does not own its text, so the group is copied into a string when the sample
    // is added.
    const std::string_view group = subject.group ? trimmedField(*subject.group) : std::string_view();
    if (group.empty()) {
      // Such a subject counts as a failure, but the callback just returns and the other subjects
      // still enter the norms.
      context.diagnostics.fail({sourceName(subject.source), 0,
                                "subject " + excerpt(subject.name) + ": " +
                                    (subject.group ? "no group in the column " + terminalText(options.columns.groupColumn)
                                                   : std::string("a response file names no group")) +
                                    "; left out of the norms"});
      return;
    }
    samples.add(std::string(group), scores, subject.sheet);
  });
  const NormsFile file = normsFile(samples);
  const auto named = [](const std::string& group) { return "group \"" + group + "\""; };
  // Notes and errors are both reported under the group's name, notes as warnings and errors as
  // failures; neither keeps the text from being written.
  for (const GroupNote& note : file.notes) context.diagnostics.warn(named(note.group), note.text);
  for (const GroupNote& error : file.errors) context.diagnostics.fail({named(error.group), 0, error.text});
  context.output.write(file.text);
  // A single group is enough for success here. With none, the count is set to zero, so that the
  // context says outright that no subject was written.
  if (!samples.groups().empty()) return program::EXIT_OK;
  context.subjectsWritten = 0;
  context.diagnostics.note("no subject scored: no norms written");
  return program::EXIT_FAILED;
}

std::string checkNorms(const Options& options, std::size_t files, std::size_t tables) {
  const bool groupBy = !options.columns.groupColumn.empty();
  // An unset format passes, so the user need not give --format=csv.
  if ((options.format && *options.format != Format::Csv) || writesStatFile(options))
    return "'norms' writes a CSV norms file only";
  if (!options.normsPath.empty()) return "'norms' builds a norms file and reads none: no --norms";
  // Once this test and the next have passed, exactly one of --group and --group-by is set, which
  // runNorms relies on when it picks a group.
  if (groupBy && !options.normGroup.empty()) return "--group and --group-by exclude each other";
  if (!groupBy && options.normGroup.empty()) return "'norms' needs --group NAME or --group-by COLUMN";
  // One table is enough to pass: response files beside it are accepted here, and runNorms then
  // reports their subjects as having no group.
  if (groupBy && tables == 0) return "--group-by takes each subject's group from a table: give --csv or --table";
  return files + tables == 0 ? "'norms' needs the response files, directories or tables of a sample" : "";
}

}  // namespace batch
