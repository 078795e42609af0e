/*
 * Carries out the program's commands and holds the table that ties each one to its name, help
 * text, argument check and run function. Scoring and comparing both send a subject through
 * scoreChecked, which checks the answers, picks the norms and scores. Scoring hands each subject
 * to the writer as it is read, while comparing collects them first. The run functions share a
 * RunContext with the options, norms, key, output, writer and diagnostics. Errors go to the
 * diagnostics, which keep an exit status of their own beside the one a run function returns.
 */
#include "batch/commands.h"

#include "batch/answers.h"
#include "batch/caseness.h"
#include "batch/table_source.h"
#include "batch/compare.h"
#include "batch/text.h"
#include "batch/verify.h"

namespace batch {

namespace {

// Checks and scores one subject's raw answers; empty when they fail the check
// (reported). The subject's name, source and kept fields move into the scores.
std::optional<SubjectScores> scoreChecked(Subject& subject, RunContext& context) {
  const Options& options = context.options;
  const std::vector<BadValue> bad = checkAnswers(subject.sheet, options.coding);
  if (!bad.empty()) {
    context.diagnostics.fail({sourceName(subject.source), 0,
                              "subject " + excerpt(subject.name) + ": " + badValuesMessage(bad, options.coding)});
    return std::nullopt;
  }
  // Null is no error at this point: without norms the subject is still scored, and only the norm
  // steps at the end are skipped. With norm groups, a null from the lookup does refuse the
  // subject.
  const NormTable* norms = context.norms.norms ? &*context.norms.norms : nullptr;
  if (context.norms.groups) {
    // --group-by: the subject's own group; a response file has none.
    norms = subject.group ? context.norms.groups->find(*subject.group) : nullptr;
    if (norms == nullptr) {
      context.diagnostics.fail(
          {sourceName(subject.source), 0,
           "subject " + excerpt(subject.name) + ": " +
               (subject.group ? "no norms for the group \"" + terminalText(trimmedField(*subject.group)) + "\" in " +
                                    terminalText(options.normsPath)
                              : std::string("no --group-by column: a response file names no norm group")) +
               "; not scored"});
      return std::nullopt;
    }
  }
  SubjectScores scores = scoreSubject(subject.sheet, context.key, options.rules);
  // The name and source move out only here, after the last message that quotes them. The caller
  // must not read them from the subject afterwards.
  scores.subject = std::move(subject.name);
  scores.source = std::move(subject.source);
  scores.kept = std::move(subject.kept);
  if (norms != nullptr) {
    applyNorms(scores, *norms);
    scores.normGroup = norms->group;
    // isCase gets the scores after applyNorms has worked on them, so the two must stay in this
    // order.
    scores.caseness = isCase(scores, options.caseT);
  }
  return scores;
}

int runScore(RunContext& context) {
  context.writer.begin();
  std::vector<Input> inputs;
  for (const Source& source : context.options.sources) inputs.push_back(resolveInput(source));
  // Once the output refused bytes nothing more can be written, and nothing more is read.
  readSubjects(inputs, streamSettings(context.options), context.files, context.diagnostics,
               [&] { return context.output.failed(); },
               [&](Subject& subject) {
                 // Warnings go out first, because scoreChecked moves the name and source away. A
                 // subject that then fails its check has still had its warnings reported.
                 reportWarnings(subject, context.diagnostics);
                 // A refused subject is skipped and reading goes on. A writer's error is reported
                 // under the scores' source, since the subject's own has been moved.
                 if (const std::optional<SubjectScores> scores = scoreChecked(subject, context))
                   if (const std::string error = context.writer.subject(*scores); !error.empty())
                     context.diagnostics.fail({sourceName(scores->source), 0, error});
               });
  if (const std::string error = context.writer.end(); !error.empty()) {
    context.diagnostics.note(error);
    return EXIT_SOME_FAILED;
  }
  // Asked after end, so that the count covers the whole output. One warning stands for all
  // replacements, and it leaves the exit status as it is.
  if (const std::size_t replaced = context.writer.controlsReplaced(); replaced > 0)
    context.diagnostics.warn(context.options.outputPath.empty() ? "standard output" : context.options.outputPath,
                             std::to_string(replaced) + " control character" + (replaced == 1 ? "" : "s") +
                                 " of the CSV's text fields replaced by U+FFFD");
  // Subjects that failed do not show in this result: their status is in the diagnostics, whose
  // exitStatus takes the higher of the two.
  return EXIT_ALL_SCORED;
}

int runCompare(RunContext& context) {
  std::vector<SubjectScores> administrations;
  for (const Source& source : context.options.sources) {
    std::optional<Subject> subject = readResponseSubject(source.path, context.files, context.diagnostics);
    // A file that gives no subject does not end the loop, so the remaining files are still read
    // and their errors reported too.
    if (!subject) continue;
    reportWarnings(*subject, context.diagnostics);
    if (std::optional<SubjectScores> scores = scoreChecked(*subject, context)) administrations.push_back(*scores);
  }
  // One failure stops the comparison: with a file left out, another one could take the place of
  // the baseline or of the last administration, and the change would be that of the wrong pair.
  if (context.diagnostics.failed()) {
    context.diagnostics.note("nothing compared: every administration must be read and scored");
    return EXIT_SOME_FAILED;
  }
  // The clinical and normal tables stay empty, so T scores and the reliable change index both come
  // from the one norm table, and no cutoff is set.
  context.writer.progress(compareAdministrations(administrations, context.key, ChangeNorms{context.norms.norms, {}, {}}));
  return EXIT_ALL_SCORED;
}

int runVerify(RunContext& context) {
  std::vector<core::ScoreSheet> entries;
  for (const Source& source : context.options.sources) {
    if (std::optional<Subject> subject = readResponseSubject(source.path, context.files, context.diagnostics)) {
      reportWarnings(*subject, context.diagnostics);
      entries.push_back(subject->sheet);
    }
  }
  // checkVerify accepts exactly two files, so any other size means that a file gave no entry. The
  // help text lists this case apart from entries that differ.
  if (entries.size() != 2) return EXIT_USAGE;
  const std::vector<ItemDifference> differences = differingItems(entries[0], entries[1]);
  context.writer.differences(differences, context.options.sources[0].path, context.options.sources[1].path);
  return differences.empty() ? EXIT_ALL_SCORED : EXIT_SOME_FAILED;
}

int runKey(RunContext& context) {
  context.output.write(keyText(context.key));
  return EXIT_ALL_SCORED;
}

// Each check returns the message that refuses the command line, or an empty string to accept it.
std::string checkScore(const Options&, std::size_t files, std::size_t tables) {
  return files + tables == 0 ? "no response file, directory, '-' or --csv table to score" : "";
}
std::string checkKey(const Options&, std::size_t files, std::size_t tables) {
  return files + tables > 0 ? "'key' takes no files" : "";
}
bool writesStatFile(const Options& options) { return options.format && isBinaryFormat(*options.format); }
std::string checkCompare(const Options& options, std::size_t files, std::size_t tables) {
  if (writesStatFile(options)) return "'compare' writes no sav or dta file";
  return tables > 0 || files < 2 ? "'compare' takes two or more response files" : "";
}
std::string checkVerify(const Options& options, std::size_t files, std::size_t tables) {
  if (writesStatFile(options)) return "'verify' writes no sav or dta file";
  return tables > 0 || files != 2 ? "'verify' takes two response files" : "";
}

// The Score entry must stay first and keep its empty name: commandSpec falls back on the first
// entry, and commandNamed passes over empty names.
constexpr CommandSpec COMMANDS[] = {
    {Command::Score, "",
     "[OPTIONS] [FILE|DIR|-]...\n"
     "[OPTIONS] --csv TABLE.csv ...",
     "", false, true, checkScore, runScore},
    {Command::Compare, "compare", "[OPTIONS] compare FILE FILE [FILE...]",
     "  compare FILE...  the progress of one subject over administrations (the\n"
     "                   first is the baseline): each subscale's and the GSI's mean\n"
     "                   at each, the change from first to last and its direction;\n"
     "                   with --norms, the reliable change index (Jacobson and\n"
     "                   Truax), \"reliable\" beyond +-1.96\n",
     false, false, checkCompare, runCompare},
    {Command::Verify, "verify", "[OPTIONS] verify FILE FILE",
     "  verify FILE FILE double entry: the items on which two entries of one form\n"
     "                   differ; exit 0 when they agree on all 90, 1 when they\n"
     "                   differ, 2 when one cannot be read\n",
     false, true, checkVerify, runVerify},
    {Command::Key, "key", "key", "  key              print the scoring key: the nine subscales and ADD\n", true, true,
     checkKey, runKey},
};

}  // namespace

std::span<const CommandSpec> commandTable() { return COMMANDS; }

const CommandSpec& commandSpec(Command command) {
  for (const CommandSpec& spec : COMMANDS)
    if (spec.command == command) return spec;
  return COMMANDS[0];
}

// Null when the word names no command. Without the test for an empty name, an empty word would
// match the Score entry.
const CommandSpec* commandNamed(std::string_view word) {
  for (const CommandSpec& spec : COMMANDS)
    if (*spec.name != '\0' && word == spec.name) return &spec;
  return nullptr;
}

std::string keyText(const ScoringKey& key) {
  std::string text = "The scoring key of scl90: nine subscales and the additional items.\n\n";
  for (int i = 0; i < SCALE_COUNT; ++i) {
    // A short name may have at most six bytes: the subtraction is unsigned, and a longer name
    // would wrap it round to a huge count of blanks.
    std::string line = std::string(SCALE_SHORT_NAMES[i]) + std::string(6 - std::string(SCALE_SHORT_NAMES[i]).size(), ' ');
    line += key.names[i] + std::string(key.names[i].size() < 27 ? 27 - key.names[i].size() : 1, ' ');
    // A count below ten gets one more blank, so that the counts line up on the right: " 9 items:"
    // under "13 items:".
    line += (key.items[i].size() < 10 ? " " : "") + std::to_string(key.items[i].size()) + " items:";
    for (int item : key.items[i]) line += " " + std::to_string(item);
    text += line + "\n";
  }
  return text;
}

}  // namespace batch
