// compare: the progress of one subject over administrations, of files or of a long table.

#include "batch/cli/command_parts.h"

#include <algorithm>
#include <unordered_map>

#include "batch/common/text.h"
#include "batch/read/order_values.h"
#include "batch/read/table_source.h"
#include "batch/read/written_dates.h"
#include "batch/results/compare.h"

namespace batch {

namespace {

// The norms of a comparison: T-scores against --group, else against the normal group.
ChangeNorms changeNorms(const NormsLoad& norms) {
  return {norms.norms ? norms.norms : norms.normal, norms.clinical, norms.normal};
}

// One subject's administrations of a long table, in the order of the table's rows.
struct LongSubject {
  std::string name;
  std::vector<std::pair<std::string, SubjectScores>> administrations;  // the order value, the scores
};

// compare --table: each subject's rows (interleaved or not) ordered by the
// order column, a comparison per subject in the order of first appearance.
// A date column orders its visits by date and labels them in ISO 8601; a column of slashed
// dates whose day and month cannot be told apart, without --date-order, is refused.
bool readOrderDates(std::vector<LongSubject>& subjects, RunContext& context) {
  std::vector<std::string> values;
  for (const LongSubject& subject : subjects)
    for (const auto& administration : subject.administrations) values.push_back(administration.first);
  OrderColumnDates dates = orderColumnDates(values, context.options.dateOrder, terminalText(context.options.orderColumn));
  if (!dates.refusal.empty()) {
    context.diagnostics.fail({sourceName(subjects.front().administrations.front().second.source), 0, dates.refusal});
    return false;
  }
  if (!dates.dates) return true;
  std::size_t next = 0;
  for (LongSubject& subject : subjects)
    for (auto& administration : subject.administrations) administration.first = std::move(dates.iso[next++]);
  return true;
}

int compareLongTable(RunContext& context) {
  const Options& options = context.options;
  StreamSettings settings = streamSettings(options);
  settings.columns.keep = {options.orderColumn};
  settings.columns.keepOption = "--order";
  std::vector<LongSubject> subjects;
  std::unordered_map<std::string, std::size_t> subjectPlace;
  std::vector<Input> inputs;
  for (const Source& source : options.sources) inputs.push_back(resolveInput(source));
  readSubjects(inputs, settings, context.files, context.diagnostics, [] { return false; }, [&](Subject& subject) {
    reportWarnings(subject, context.diagnostics);
    const std::string order = subject.kept.empty() ? std::string() : std::string(trimmedField(subject.kept[0]));
    if (order.empty()) {
      context.diagnostics.fail({sourceName(subject.source), 0,
                                "subject " + excerpt(subject.name) + ": no value in the order column " +
                                    terminalText(options.orderColumn)});
      return;
    }
    std::optional<SubjectScores> scores = scoreChecked(subject, context);
    if (!scores) return;
    // The subjects in the order of their first rows, found by name.
    const auto [place, isNew] = subjectPlace.try_emplace(subject.name, subjects.size());
    if (isNew) subjects.push_back(LongSubject{subject.name, {}});
    subjects[place->second].administrations.emplace_back(order, std::move(*scores));
  });
  context.subjectsWritten = 0;  // nothing compared keeps an earlier -o file
  if (context.diagnostics.failed()) {
    context.diagnostics.note("nothing compared: every administration must be read and scored");
    return program::EXIT_FAILED;
  }
  if (!readOrderDates(subjects, context)) {
    context.diagnostics.note("nothing compared: the order of the visits is not known");
    return program::EXIT_FAILED;
  }
  std::vector<Progress> all;
  bool lettersWarned = false;
  for (LongSubject& subject : subjects) {
    if (subject.administrations.size() < 2) {
      context.diagnostics.warn(sourceName(subject.administrations.front().second.source),
                               "subject " + excerpt(subject.name) + " has one administration: nothing to compare");
      continue;
    }
    std::stable_sort(subject.administrations.begin(), subject.administrations.end(),
                     [](const auto& a, const auto& b) { return orderedBefore(a.first, b.first); });
    // Two visits of one order would be compared in the order of their rows: that subject is refused.
    const auto same = std::adjacent_find(subject.administrations.begin(), subject.administrations.end(),
                                         [](const auto& a, const auto& b) { return !orderedBefore(a.first, b.first); });
    if (same != subject.administrations.end()) {
      context.diagnostics.fail({sourceName(same[1].second.source), 0,
                                "subject " + excerpt(subject.name) + ": the order value \"" + terminalText(same[1].first) +
                                    "\" is that of " + terminalText(same[0].second.source) +
                                    " too; the order of its administrations is not known, not compared"});
      continue;
    }
    // Labels that differ in their words are put in order by their letters, which may not be the
    // visits' ("post" before "pre"): said once, with the first such pair.
    const auto byLetters = std::adjacent_find(subject.administrations.begin(), subject.administrations.end(),
                                              [](const auto& a, const auto& b) { return orderedByLetters(a.first, b.first); });
    if (!lettersWarned && byLetters != subject.administrations.end()) {
      lettersWarned = true;
      context.diagnostics.warn(
          sourceName(context.options.sources.front().path),
          "the order column \"" + terminalText(context.options.orderColumn) + "\" puts \"" + terminalText(byLetters[0].first) +
              "\" before \"" + terminalText(byLetters[1].first) +
              "\" by their letters alone; if that is not the order of the visits, give --order a column of dates or "
              "visit numbers");
    }
    std::vector<SubjectScores> scores;
    std::vector<std::string> labels;
    for (auto& [order, administration] : subject.administrations) {
      labels.push_back(order);
      scores.push_back(std::move(administration));
    }
    all.push_back(compareAdministrations(scores, context.key, changeNorms(context.norms), labels));
    all.back().subject = subject.name;
  }
  context.subjectsWritten = all.size();
  context.output.write(context.format.progress(all, context.settings));
  return program::EXIT_OK;
}

}  // namespace

int runCompare(RunContext& context) {
  for (const Source& source : context.options.sources)
    if (source.table) return compareLongTable(context);
  std::vector<SubjectScores> administrations;
  for (const Source& source : context.options.sources) {
    std::optional<Subject> subject =
        responseOperand(source.path, context, "a long table of visits is compared by compare --table=FILE --order=COLUMN");
    if (!subject) continue;
    reportWarnings(*subject, context.diagnostics);
    if (std::optional<SubjectScores> scores = scoreChecked(*subject, context)) administrations.push_back(*scores);
  }
  context.subjectsWritten = 0;  // nothing compared keeps an earlier -o file
  if (context.diagnostics.failed()) {
    context.diagnostics.note("nothing compared: every administration must be read and scored");
    return program::EXIT_FAILED;
  }
  const std::vector<Progress> all{
      compareAdministrations(administrations, context.key, changeNorms(context.norms), context.options.labels)};
  context.output.write(context.format.progress(all, context.settings));
  context.subjectsWritten = 1;
  return program::EXIT_OK;
}

std::string checkCompare(const Options& options, std::size_t files, std::size_t tables) {
  if (std::string refusal = refusedFormat(options, "compare", [](const FormatRow& row) { return !row.progress; });
      !refusal.empty())
    return refusal;
  if (tables > 0) {
    if (tables > 1 || files > 0) return "'compare' takes one long table (--table) or two or more response files";
    if (options.orderColumn.empty()) return "'compare --table' needs --order COLUMN";
    if (!options.labels.empty()) return "'compare --table' takes its labels from the --order column";
    return "";
  }
  if (files < 2) return "'compare' takes two or more response files";
  if (!options.orderColumn.empty()) return "--order is for 'compare --table'";
  if (!options.labels.empty() && options.labels.size() != files)
    return "--labels gives " + std::to_string(options.labels.size()) + (options.labels.size() == 1 ? " label" : " labels") +
           " for " + std::to_string(files) + " administrations";
  return "";
}

}  // namespace batch
