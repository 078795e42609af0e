/*
 * Runs the commands and checks their operands. The run functions resolve the sources, stream
 * subjects through a callback, check and score them, and then either write each one at once
 * (scoring) or gather them and write a single result at the end (summary, norms, compare); verify
 * compares raw entries without scoring. All of them work on one RunContext, which carries the
 * options, key, norms, output, diagnostics and the count of subjects written. The check functions
 * return a refusal text, empty when the operands are good, and the run functions index and
 * dereference on the strength of those checks. The table near the end joins each command to its
 * pair.
 */
#include "batch/cli/commands.h"

#include "batch/results/answers.h"
#include "batch/results/caseness.h"
#include "batch/read/table_source.h"
#include "batch/results/compare.h"
#include "batch/read/order_values.h"
#include "batch/formats/norms_writer.h"
#include "batch/results/sample_statistics.h"
#include "batch/formats/summary_formats.h"
#include "batch/common/text.h"
#include "batch/results/verify.h"
#include "batch/read/entry_table.h"

#include <algorithm>

namespace batch {

namespace {

// Checks and scores one subject's raw answers into scores (a room that an
// earlier subject's scores may hold); false when they fail the check (reported).
bool scoreChecked(Subject& subject, RunContext& context, SubjectScores& scores) {
  const Options& options = context.options;
  // The raw answers are checked before anything is written into scores, so a rejected subject
  // leaves the room as the previous one left it.
  const std::vector<BadValue> bad = checkAnswers(subject.sheet, options.coding);
  if (!bad.empty()) {
    context.diagnostics.fail({sourceName(subject.source), 0,
                              "subject " + excerpt(subject.name) + ": " + badValuesMessage(bad, options.coding)});
    return false;
  }
  // A pointer into the context, not a copy; null means that the subject is scored without norms.
  const NormTable* norms = context.norms.norms ? &*context.norms.norms : nullptr;
  // Loaded groups take precedence: the single table chosen above is replaced by the subject's own
  // group's, or by null.
  if (context.norms.groups) {
    // --group-by: the subject's own group; a response file has none.
    norms = subject.group ? context.norms.groups->find(*subject.group) : nullptr;
    // With --group-by a subject without norms is refused outright rather than passed on with raw
    // scores only. The message tells a group unknown to the norms file from a subject that has no
    // group at all.
    if (norms == nullptr) {
      context.diagnostics.fail(
          {sourceName(subject.source), 0,
           "subject " + excerpt(subject.name) + ": " +
               (subject.group ? "no norms for the group \"" + terminalText(trimmedField(*subject.group)) + "\" in " +
                                    terminalText(options.normsPath)
                              : std::string("no --group-by column: a response file names no norm group")) +
               "; not scored"});
      return false;
    }
  }
  // Everything that can refuse the subject lies above this line; from here on scores is filled and
  // the result is true.
  scoreSubject(subject.sheet, context.key, options.rules, scores);
  scores.subject = subject.name;
  scores.source = subject.source;
  scores.kept = subject.kept;
  scores.date = subject.date;
  // Whether norms is null here is the same for every subject of a run, since a missing group has
  // already returned. A reused room therefore never keeps the norm group or caseness of an earlier
  // subject beside scores that had no norms.
  if (norms != nullptr) {
    // isCase reads the same scores object, so it must come after applyNorms has worked on it.
    applyNorms(scores, *norms);
    scores.normGroup = norms->group;
    scores.caseness = isCase(scores, options.caseT);
  }
  return true;
}

// scoreChecked into scores of their own; empty when the answers fail the check.
std::optional<SubjectScores> scoreChecked(Subject& subject, RunContext& context) {
  // A fresh object on each call, because compare keeps the scores of several administrations at
  // the same time, which one reused room could not hold.
  SubjectScores scores;
  if (!scoreChecked(subject, context, scores)) return std::nullopt;
  return scores;
}

int runScore(RunContext& context) {
  // The writer is used in a fixed order: begin once, subject for each scored subject,
  // subjectWarning after each of those, then end, and the count of replaced characters last.
  context.writer.begin();
  std::vector<Input> inputs;
  for (const Source& source : context.options.sources) inputs.push_back(resolveInput(source));
  // Once the output refused bytes nothing more can be written, and nothing more is read.
  SubjectScores scores;  // one room for every subject's scores in turn
  // Gives the count a value before reading starts; the callback increments it through *, which
  // needs one to be there.
  context.subjectsWritten = 0;
  // The first lambda is the stop condition, the second receives the subjects one by one, so the
  // scores of the whole sample are never held in memory together.
  readSubjects(inputs, streamSettings(context.options), context.files, context.diagnostics,
               [&] { return context.output.failed(); },
               [&](Subject& subject) {
                 reportWarnings(subject, context.diagnostics);
                 // A rejected subject has already been reported; returning skips only this one and
                 // the reading goes on.
                 if (!scoreChecked(subject, context, scores)) return;
                 // Only a subject that the writer accepted is counted; one that it refused becomes
                 // a failure under the subject's source.
                 if (const std::string error = context.writer.subject(scores); !error.empty())
                   context.diagnostics.fail({sourceName(scores.source), 0, error});
                 else ++*context.subjectsWritten;
                 if (const std::string warning = context.writer.subjectWarning(); !warning.empty())
                   context.diagnostics.warn(sourceName(scores.source), warning);
               });
  // An error on closing the output ends the run here with EXIT_SOME_FAILED, however many subjects
  // were accepted before.
  if (const std::string error = context.writer.end(); !error.empty()) {
    context.diagnostics.note(error);
    return EXIT_SOME_FAILED;
  }
  // Asked after end(), when the total is final. One replacement reads "1 control character of
  // ...", three read "3 control characters of ...".
  if (const std::size_t replaced = context.writer.controlsReplaced(); replaced > 0)
    context.diagnostics.warn(context.options.outputPath.empty() ? "standard output" : context.options.outputPath,
                             std::to_string(replaced) + " control character" + (replaced == 1 ? "" : "s") +
                                 " of the CSV's text fields replaced by U+FFFD");
  // This status does not reflect rejected subjects; their failures are recorded in
  // context.diagnostics.
  return EXIT_ALL_SCORED;
}

// Reads, checks and scores every subject of the sources and hands each on with its checked answers.
void scoreEach(RunContext& context, const std::function<void(Subject&, const SubjectScores&)>& each) {
  std::vector<Input> inputs;
  for (const Source& source : context.options.sources) inputs.push_back(resolveInput(source));
  context.subjectsWritten = 0;
  // The stop condition is constantly false: the callers write nothing until all subjects are in,
  // so a failed output cannot show earlier.
  readSubjects(inputs, streamSettings(context.options), context.files, context.diagnostics, [] { return false; },
               [&](Subject& subject) {
                 reportWarnings(subject, context.diagnostics);
                 // The scores live only until each returns, so a receiver that needs them later
                 // must copy them.
                 if (const std::optional<SubjectScores> scores = scoreChecked(subject, context)) {
                   ++*context.subjectsWritten;
                   each(subject, *scores);
                 }
               });
}

int runSummary(RunContext& context) {
  // The sample is started once, grows by one subject per callback and is summarized only after the
  // last one, because mean, SD and alpha need the whole sample.
  SampleStatistics sample = startSample(context.key);
  scoreEach(context, [&](Subject& subject, const SubjectScores& scores) { addSubject(sample, scores, subject.sheet); });
  context.output.write(context.format.summary(summarize(sample), context.key));
  return EXIT_ALL_SCORED;
}

int runNorms(RunContext& context) {
  const Options& options = context.options;
  GroupSamples samples(context.key);
  scoreEach(context, [&](Subject& subject, const SubjectScores& scores) {
    // Without --group-by every subject goes into one sample under the --group name. checkNorms has
    // made sure that exactly one of the two options is given.
    if (options.columns.groupColumn.empty()) {
      samples.add(options.normGroup, scores, subject.sheet);
      return;
    }
    // An empty view stands both for a blank group and for a subject without one; the message below
    // tells the two apart by subject.group.
    const std::string_view group = subject.group ? trimmedField(*subject.group) : std::string_view();
    if (group.empty()) {
      context.diagnostics.fail({sourceName(subject.source), 0,
                                "subject " + excerpt(subject.name) + ": " +
                                    (subject.group ? "no group in the column " + terminalText(options.columns.groupColumn)
                                                   : std::string("a response file names no group")) +
                                    "; left out of the norms"});
      return;
    }
    // The group name is copied into a string of its own because the view may refer to the
    // subject's text, which lasts only for this callback.
    samples.add(std::string(group), scores, subject.sheet);
  });
  // Notes on a group become warnings and errors become failures, each under the group's name
  // instead of a file's, since they concern the sample and not one source.
  const NormsFile file = normsFile(samples);
  const auto named = [](const std::string& group) { return "group \"" + group + "\""; };
  for (const GroupNote& note : file.notes) context.diagnostics.warn(named(note.group), note.text);
  for (const GroupNote& error : file.errors) context.diagnostics.fail({named(error.group), 0, error.text});
  context.output.write(file.text);
  if (!samples.groups().empty()) return EXIT_ALL_SCORED;
  // scoreEach counts a subject before its group is looked at. When all of them lacked a group the
  // count would be above zero, so it is set back to agree with the note.
  context.subjectsWritten = 0;
  context.diagnostics.note("no subject scored: no norms written");
  return EXIT_SOME_FAILED;
}

// The norms of a comparison: T-scores against --group, else against the normal group.
ChangeNorms changeNorms(const NormsLoad& norms) {
  return {norms.norms ? norms.norms : norms.normal, norms.clinical, norms.normal};
}

// One subject's administrations of a long table, in the order of the table's rows.
struct LongSubject {
  std::string name;
  // Never empty once the subject is in the list: the callback that inserts a subject adds its
  // first administration right after.
  std::vector<std::pair<std::string, SubjectScores>> administrations;  // the order value, the scores
};

// compare --table: each subject's rows (interleaved or not) ordered by the
// order column, a comparison per subject in the order of first appearance.
int compareLongTable(RunContext& context) {
  const Options& options = context.options;
  StreamSettings settings = streamSettings(options);
  // Replaces any columns that the options asked to keep, so the order column is the only one and
  // its value is kept[0] in the callback.
  settings.columns.keep = {options.orderColumn};
  std::vector<LongSubject> subjects;
  std::vector<Input> inputs;
  for (const Source& source : options.sources) inputs.push_back(resolveInput(source));
  readSubjects(inputs, settings, context.files, context.diagnostics, [] { return false; }, [&](Subject& subject) {
    reportWarnings(subject, context.diagnostics);
    // A row without a kept value and one with a blank value both end as an empty string and are
    // refused together: without an order the visit has no place in the sequence.
    const std::string order = subject.kept.empty() ? std::string() : std::string(trimmedField(subject.kept[0]));
    if (order.empty()) {
      context.diagnostics.fail({sourceName(subject.source), 0,
                                "subject " + excerpt(subject.name) + ": no value in the order column " +
                                    terminalText(options.orderColumn)});
      return;
    }
    std::optional<SubjectScores> scores = scoreChecked(subject, context);
    if (!scores) return;
    // Subjects are matched by exact name with a linear search, and new ones go at the end. This
    // keeps the order of first appearance: rows A, B, A give A with two administrations, then B
    // with one.
    auto it = std::find_if(subjects.begin(), subjects.end(), [&](const LongSubject& s) { return s.name == subject.name; });
    if (it == subjects.end()) it = subjects.insert(subjects.end(), LongSubject{subject.name, {}});
    it->administrations.emplace_back(order, std::move(*scores));
  });
  context.subjectsWritten = 0;  // nothing compared keeps an earlier -o file
  // One bad row stops the comparison for all subjects. The change runs from the first to the last
  // visit, so a dropped row could silently move the baseline or the end point. Reading went on to
  // the end, so all the failures show in one run.
  if (context.diagnostics.failed()) {
    context.diagnostics.note("nothing compared: every administration must be read and scored");
    return EXIT_SOME_FAILED;
  }
  std::vector<Progress> all;
  for (LongSubject& subject : subjects) {
    // A lone administration is only a warning; the remaining subjects are still compared.
    if (subject.administrations.size() < 2) {
      context.diagnostics.warn(sourceName(subject.administrations.front().second.source),
                               "subject " + excerpt(subject.name) + " has one administration: nothing to compare");
      continue;
    }
    // Stable, so visits with equal order values keep the order of their rows, and the message
    // below names the later row as the one that repeats.
    std::stable_sort(subject.administrations.begin(), subject.administrations.end(),
                     [](const auto& a, const auto& b) { return orderedBefore(a.first, b.first); });
    // Two visits of one order would be compared in the order of their rows: that subject is refused.
    const auto same = std::adjacent_find(subject.administrations.begin(), subject.administrations.end(),
                                         [](const auto& a, const auto& b) { return !orderedBefore(a.first, b.first); });
    // After sorting, a neighbour that does not come strictly after the one before it must be its
    // equal. With the values 1, 2, 2 the pair (1, 2) passes and (2, 2) is found: same[0] is the
    // first 2 and same[1] the second. Only this subject is left out, but the run has a failure
    // recorded.
    if (same != subject.administrations.end()) {
      context.diagnostics.fail({sourceName(same[1].second.source), 0,
                                "subject " + excerpt(subject.name) + ": the order value \"" + terminalText(same[1].first) +
                                    "\" is that of " + terminalText(same[0].second.source) +
                                    " too; the order of its administrations is not known, not compared"});
      continue;
    }
    std::vector<SubjectScores> scores;
    std::vector<std::string> labels;
    // Labels and scores are filled in step, so the same index names the same visit in both. The
    // scores are moved out, and from here on only the subject's name is still used.
    for (auto& [order, administration] : subject.administrations) {
      labels.push_back(order);
      scores.push_back(std::move(administration));
    }
    all.push_back(compareAdministrations(scores, context.key, changeNorms(context.norms), labels));
    all.back().subject = subject.name;
  }
  // Counts the subjects compared, not the rows read: two subjects of three visits each give 2.
  context.subjectsWritten = all.size();
  context.output.write(context.format.progress(all, context.settings));
  return EXIT_ALL_SCORED;
}

// Reads a response file operand of compare or verify; one that is a table or
// something else by its content is refused (reported), with what to use.
std::optional<Subject> responseOperand(const std::string& path, RunContext& context, const char* tableUse) {
  const Input input = resolveInput(Source{false, path, false});
  if (input.kind == InputKind::Table) {
    // The caller supplies the end of the sentence, because compare and verify point the user to
    // different table options.
    context.diagnostics.fail({sourceName(path), 0, std::string("a table, not a response file; ") + tableUse});
    return std::nullopt;
  }
  if (input.kind == InputKind::Refused) {
    context.diagnostics.fail({sourceName(path), 0, input.refusal});
    return std::nullopt;
  }
  // An empty result passes on to the caller just as the two refusals above do, so callers have a
  // single case to test.
  return readResponseSubject(path, context.files, context.diagnostics);
}

int runCompare(RunContext& context) {
  // A table source hands the whole run to the long table comparison. checkCompare has already
  // refused a table mixed with files or with a second table, so no other source is lost.
  for (const Source& source : context.options.sources)
    if (source.table) return compareLongTable(context);
  std::vector<SubjectScores> administrations;
  for (const Source& source : context.options.sources) {
    std::optional<Subject> subject =
        responseOperand(source.path, context, "a long table of visits is compared by compare --table=FILE --order=COLUMN");
    // A failed operand does not end the loop; the rest are read too, so that one run shows the
    // failures of all files.
    if (!subject) continue;
    reportWarnings(*subject, context.diagnostics);
    // Pushed in the order of the operands, which makes the first file the baseline and lines the
    // scores up with --labels.
    if (std::optional<SubjectScores> scores = scoreChecked(*subject, context)) administrations.push_back(*scores);
  }
  context.subjectsWritten = 0;  // nothing compared keeps an earlier -o file
  if (context.diagnostics.failed()) {
    context.diagnostics.note("nothing compared: every administration must be read and scored");
    return EXIT_SOME_FAILED;
  }
  // A list of one, so that the format's progress function serves both the file form and the long
  // table form.
  const std::vector<Progress> all{
      compareAdministrations(administrations, context.key, changeNorms(context.norms), context.options.labels)};
  context.output.write(context.format.progress(all, context.settings));
  context.subjectsWritten = 1;
  return EXIT_ALL_SCORED;
}

// Verifies two tables of entries, matched by subject.
int runVerifyTables(RunContext& context) {
  const Options& options = context.options;
  std::vector<EntryTable> tables;
  for (const Source& source : options.sources) {
    platform::FileReader& fs = readerOf(source.path, context.files);
    TableFile tableFile = tableFileOf(source.path, source.byExtension, options.delimiter, options.sheet);
    tableFile.stopSignal = context.files.stopSignal;
    tables.push_back(readEntryTable(fs, tableFile, options.columns, options.missing));
    // The errors of both tables are gathered before the test below, so a bad first table does not
    // hide those of the second.
    for (const RunError& error : tables.back().errors) context.diagnostics.fail(error);
  }
  // Tables that could not be read must not be compared: their gaps would look like differences.
  // The status also has to stay apart from the one that means the entries differ.
  if (context.diagnostics.failed()) return EXIT_USAGE;
  // Indexing 0 and 1 here, and in the sources below, relies on checkVerify, which admits exactly
  // two tables.
  const TableComparison comparison = compareTables(tables[0].rows, tables[1].rows);
  context.output.write(context.format.tableComparison(comparison, options.sources[0].path, options.sources[1].path));
  // For verify EXIT_SOME_FAILED means that the entries differ, not that something went wrong.
  return comparison.differences.empty() ? EXIT_ALL_SCORED : EXIT_SOME_FAILED;
}

int runVerify(RunContext& context) {
  // The first source decides for both, since checkVerify lets through two files or two tables but
  // no mixture. It also guarantees that front() exists.
  if (context.options.sources.front().table) return runVerifyTables(context);
  std::vector<core::ScoreSheet> entries;
  for (const Source& source : context.options.sources) {
    if (std::optional<Subject> subject =
            responseOperand(source.path, context, "two tables are verified by verify --csv A --csv B (or --table)")) {
      reportWarnings(*subject, context.diagnostics);
      // The raw sheet is taken without scoreChecked: double entry compares what was typed, so
      // neither the answer check nor the scoring comes into it.
      entries.push_back(subject->sheet);
    }
  }
  // Fewer than two entries means that an operand was refused or unreadable, so there is nothing to
  // compare.
  if (entries.size() != 2) return EXIT_USAGE;
  const std::vector<ItemDifference> differences = differingItems(entries[0], entries[1]);
  context.output.write(
      context.format.differences(differences, context.options.sources[0].path, context.options.sources[1].path));
  return differences.empty() ? EXIT_ALL_SCORED : EXIT_SOME_FAILED;
}

int runKey(RunContext& context) {
  context.output.write(keyText(context.key));
  return EXIT_ALL_SCORED;
}

// Files and tables may be mixed here; only having neither is refused. As in every check, an empty
// string means good.
std::string checkScore(const Options&, std::size_t files, std::size_t tables) {
  return files + tables == 0 ? "no response file, directory, '-' or --csv table to score" : "";
}
std::string checkKey(const Options&, std::size_t files, std::size_t tables) {
  return files + tables > 0 ? "'key' takes no files" : "";
}
// The format that --format, else -o's extension, names; null when neither
// does (the default, the table or CSV, writes every command's output).
const FormatRow* namedFormat(const Options& options) {
  // An explicit --format wins over the extension: with --format csv and -o x.sav this is the CSV
  // row.
  if (options.format) return &formatRow(*options.format);
  return options.outputPath.empty() ? nullptr : &formatRow(formatOfPath(options.outputPath));
}
bool writesStatFile(const Options& options) {
  const FormatRow* format = namedFormat(options);
  // Without --format and -o there is no row, and the answer is false.
  return format != nullptr && format->binary;
}
// The refusal of a format that lacks a command's text ("compare -o progress.sav"
// would otherwise fill a .sav with text); empty when the format has it.
std::string refusedFormat(const Options& options, const char* command, bool (*lacks)(const FormatRow& row)) {
  // The same test is used twice: on the chosen format, to decide, and by formatNames, to word the
  // message. It is a plain function pointer, so the callers' lambdas cannot capture anything.
  const FormatRow* format = namedFormat(options);
  if (format == nullptr || !lacks(*format)) return "";
  return "'" + std::string(command) + "' writes no " + formatNames(lacks) + " file";
}
std::string checkCompare(const Options& options, std::size_t files, std::size_t tables) {
  if (std::string refusal = refusedFormat(options, "compare", [](const FormatRow& row) { return !row.progress; });
      !refusal.empty())
    return refusal;
  // The table form is settled entirely in this block; the rules below are for response files only.
  // runCompare relies on the split when it goes by the first table it meets.
  if (tables > 0) {
    if (tables > 1 || files > 0) return "'compare' takes one long table (--table) or two or more response files";
    if (options.orderColumn.empty()) return "'compare --table' needs --order COLUMN";
    if (!options.labels.empty()) return "'compare --table' takes its labels from the --order column";
    return "";
  }
  if (files < 2) return "'compare' takes two or more response files";
  if (!options.orderColumn.empty()) return "--order is for 'compare --table'";
  // No labels at all is fine, but a partial list is refused: --labels=a,b with three files gives
  // "--labels gives 2 labels for 3 administrations".
  if (!options.labels.empty() && options.labels.size() != files)
    return "--labels gives " + std::to_string(options.labels.size()) + (options.labels.size() == 1 ? " label" : " labels") +
           " for " + std::to_string(files) + " administrations";
  return "";
}
std::string checkVerify(const Options& options, std::size_t files, std::size_t tables) {
  // The format must be able to write both kinds of result, whichever of the two forms the operands
  // take.
  if (std::string refusal = refusedFormat(
          options, "verify", [](const FormatRow& row) { return !row.differences || !row.tableComparison; });
      !refusal.empty())
    return refusal;
  // Only (2 files, 0 tables) and (0, 2) pass; one file and one table are refused although they too
  // make two operands.
  return (files == 2 && tables == 0) || (files == 0 && tables == 2)
             ? ""
             : "'verify' takes two response files, or two tables (--csv or --table)";
}
std::string checkSummary(const Options& options, std::size_t files, std::size_t tables) {
  if (std::string refusal = refusedFormat(options, "summary", [](const FormatRow& row) { return !row.summary; });
      !refusal.empty())
    return refusal;
  // Group options are refused together with --norms, since a summary treats all subjects as one
  // sample.
  if (!options.normsPath.empty() || !options.normGroup.empty() || !options.columns.groupColumn.empty())
    return "'summary' takes no norms and no group";
  return files + tables == 0 ? "'summary' needs response files, directories or tables" : "";
}
std::string checkNorms(const Options& options, std::size_t files, std::size_t tables) {
  const bool groupBy = !options.columns.groupColumn.empty();
  // Two tests are needed because the format can be named in two ways: the first sees --format, the
  // second also catches a binary format that only the -o extension names.
  if ((options.format && *options.format != Format::Csv) || writesStatFile(options))
    return "'norms' writes a CSV norms file only";
  if (!options.normsPath.empty()) return "'norms' builds a norms file and reads none: no --norms";
  // Together with the next line this leaves exactly one of the two options set, and runNorms
  // chooses its way by the group column alone.
  if (groupBy && !options.normGroup.empty()) return "--group and --group-by exclude each other";
  if (!groupBy && options.normGroup.empty()) return "'norms' needs --group NAME or --group-by COLUMN";
  // Response files beside a table are let through here; runNorms then reports each of them as
  // naming no group and leaves it out.
  if (groupBy && tables == 0) return "--group-by takes each subject's group from a table: give --csv or --table";
  return files + tables == 0 ? "'norms' needs the response files, directories or tables of a sample" : "";
}

// Stands below the check and run functions because its rows hold their addresses. The scoring row
// has to stay first: it has no word of its own, and commandEntry falls back on row 0.
constexpr CommandEntry COMMANDS[] = {
    {Command::Score, "",
     "[OPTIONS] [FILE|DIR|-]...\n"
     "[OPTIONS] --csv TABLE.csv ... | --table DATA.sav ...",
     "", false, true, checkScore, runScore},
    {Command::Compare, "compare",
     "[OPTIONS] compare FILE FILE [FILE...]\n"
     "[OPTIONS] compare --table=FILE [--id=COLUMN] --order=COLUMN",
     "  compare FILE...  the progress of one subject over administrations (the\n"
     "                   first is the baseline): each subscale's, ADD's, the GSI's,\n"
     "                   PST's and PSDI's value at each, the change from first to\n"
     "                   last and its direction; with --norms, the T-scores, the\n"
     "                   reliable change index (Jacobson and Truax), \"reliable\"\n"
     "                   beyond +-1.96, and the category: improved (RCI <= -1.96),\n"
     "                   deteriorated (>= 1.96) or unchanged\n"
     "                   --labels=L1,L2,...: the administrations' names (default:\n"
     "                   the file names)\n"
     "                   --clinical=GROUP --normal=GROUP: two groups of --norms:\n"
     "                   the cut-off c = (SD0*M1 + SD1*M0) / (SD0 + SD1) (0 the\n"
     "                   normal group, 1 the clinical); the RCI with the clinical\n"
     "                   group's SD and reliability; \"recovered\" when reliably\n"
     "                   improved and the last mean on the normal side of c\n"
     "  compare --table=FILE --order=COLUMN\n"
     "                   a long table, one row per administration: a progress\n"
     "                   report per subject (--id), its rows ordered by the order\n"
     "                   column (numbers and ISO dates by value, other text as\n"
     "                   text) and labelled by its values\n",
     false, true, checkCompare, runCompare},
    {Command::Verify, "verify", "[OPTIONS] verify FILE FILE\n[OPTIONS] verify --csv TABLE --csv TABLE",
     "  verify FILE FILE double entry: the items on which two entries of one form\n"
     "                   differ; exit 0 when they agree on all 90, 1 when they\n"
     "                   differ, 2 when one cannot be read. Of two tables: the\n"
     "                   subjects matched by id, subject,item,first,second for\n"
     "                   each differing answer, an empty item for a subject in\n"
     "                   one table only (first or second: its row there)\n",
     false, true, checkVerify, runVerify},
    {Command::Summary, "summary", "[OPTIONS] summary [FILE|DIR|-]... [--csv TABLE]...",
     "  summary ...      statistics of the sample: for each subscale, ADD, GSI, PST\n"
     "                   and PSDI the subjects with a value (n), mean, SD (n - 1),\n"
     "                   min, max and Cronbach's alpha over the subjects who\n"
     "                   answered all its items (GSI: all 90; none for PST, PSDI);\n"
     "                   html adds a histogram per scale\n",
     false, true, checkSummary, runSummary},
    {Command::Norms, "norms", "[OPTIONS] norms --group=NAME [FILE|DIR|-]... [--csv TABLE]...\n"
     "[OPTIONS] norms --group-by=COLUMN --csv TABLE...",
     "  norms ...        a norms file built from a reference sample, as --norms\n"
     "                   reads it: group,scale,mean,sd,reliability for the nine\n"
     "                   subscales, ADD and GSI (reliability: Cronbach's alpha);\n"
     "                   one group named by --group, or one per value of the\n"
     "                   table column of --group-by\n",
     false, true, checkNorms, runNorms},
    {Command::Key, "key", "key", "  key              print the scoring key: the nine subscales and ADD\n", true, true,
     checkKey, runKey},
};

}  // namespace

std::span<const CommandEntry> commandTable() { return COMMANDS; }

const CommandEntry& commandEntry(Command command) {
  for (const CommandEntry& entry : COMMANDS)
    if (entry.command == command) return entry;
  // Only for a value without a row; the scoring row then answers for it.
  return COMMANDS[0];
}

// Gives nullptr when the word is no command. The scoring row's empty name is skipped, so an empty
// word finds nothing.
const CommandEntry* commandNamed(std::string_view word) {
  for (const CommandEntry& entry : COMMANDS)
    if (*entry.name != '\0' && word == entry.name) return &entry;
  return nullptr;
}

std::string keyText(const ScoringKey& key) {
  std::string text = "The scoring key of scl90: nine subscales and the additional items.\n\n";
  for (int i = 0; i < SCALE_COUNT; ++i) {
    // Pads the short name to 6 columns: three letters get 3 spaces. The name must not be longer
    // than 6, because the unsigned subtraction would wrap round and ask for an enormous string.
    std::string line = std::string(SCALE_SHORT_NAMES[i]) + std::string(6 - std::string(SCALE_SHORT_NAMES[i]).size(), ' ');
    // Pads the full name to 27 columns, so 20 bytes get 7 spaces. A name of 27 or more still gets
    // one space, which keeps it apart from the count.
    line += key.names[i] + std::string(key.names[i].size() < 27 ? 27 - key.names[i].size() : 1, ' ');
    // A one-digit count gets a leading space, so " 9 items:" and "10 items:" line up.
    line += (key.items[i].size() < 10 ? " " : "") + std::to_string(key.items[i].size()) + " items:";
    for (int item : key.items[i]) line += " " + std::to_string(item);
    text += line + "\n";
  }
  return text;
}

}  // namespace batch
