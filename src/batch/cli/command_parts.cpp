#include "batch/cli/command_parts.h"

#include "batch/common/text.h"
#include "batch/read/table_source.h"
#include "batch/results/answers.h"
#include "batch/results/caseness.h"

namespace batch {

// Checks and scores one subject's raw answers into scores (a room that an
// earlier subject's scores may hold); false when they fail the check (reported).
bool scoreChecked(Subject& subject, RunContext& context, SubjectScores& scores) {
  const Options& options = context.options;
  const std::vector<BadValue> bad = checkAnswers(subject.sheet, options.coding);
  if (!bad.empty()) {
    context.diagnostics.fail({sourceName(subject.source), 0,
                              "subject " + excerpt(subject.name) + ": " + badValuesMessage(bad, options.coding)});
    return false;
  }
  const NormTable* norms = context.norms.norms ? &*context.norms.norms : nullptr;
  if (context.norms.groups) {
    // --group-by: the subject's own group; a response file has none.
    norms = subject.group ? context.norms.groups->find(*subject.group) : nullptr;
    // Norms named by the code itself ("1") serve a group named by its value label too.
    if (norms == nullptr && !subject.groupCode.empty()) norms = context.norms.groups->find(subject.groupCode);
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
  scoreSubject(subject.sheet, context.key, options.rules, scores);
  scores.subject = subject.name;
  scores.source = subject.source;
  scores.kept = subject.kept;
  scores.date = subject.date;
  scores.idName = subject.idName;
  scores.idNumeric = subject.idNumeric;
  scores.keptDictionary = subject.keptDictionary;
  if (norms != nullptr) {
    applyNorms(scores, *norms);
    scores.normGroup = norms->group;
    scores.caseness = isCase(scores, options.caseT);
  }
  return true;
}

// scoreChecked into scores of their own; empty when the answers fail the check.
std::optional<SubjectScores> scoreChecked(Subject& subject, RunContext& context) {
  SubjectScores scores;
  if (!scoreChecked(subject, context, scores)) return std::nullopt;
  return scores;
}

// Reads, checks and scores every subject of the sources and hands each on with its checked answers.
void scoreEach(RunContext& context, const std::function<void(Subject&, const SubjectScores&)>& each) {
  std::vector<Input> inputs;
  for (const Source& source : context.options.sources) inputs.push_back(resolveInput(source));
  context.subjectsWritten = 0;
  readSubjects(inputs, streamSettings(context.options), context.files, context.diagnostics, [] { return false; },
               [&](Subject& subject) {
                 reportWarnings(subject, context.diagnostics);
                 if (const std::optional<SubjectScores> scores = scoreChecked(subject, context)) {
                   ++*context.subjectsWritten;
                   each(subject, *scores);
                 }
               });
}

// Reads a response file operand of compare or verify; one that is a table or
// something else by its content is refused (reported), with what to use.
std::optional<Subject> responseOperand(const std::string& path, RunContext& context, const char* tableUse) {
  const Input input = resolveInput(Source{false, path, false});
  if (input.kind == InputKind::Table) {
    context.diagnostics.fail({sourceName(path), 0, std::string("a table, not a response file; ") + tableUse});
    return std::nullopt;
  }
  if (input.kind == InputKind::Refused) {
    context.diagnostics.fail({sourceName(path), 0, input.refusal});
    return std::nullopt;
  }
  return readResponseSubject(path, context.files, context.diagnostics);
}

// The format that --format, else -o's extension, names; null when neither
// does (the default, the table or CSV, writes every command's output).
const FormatRow* namedFormat(const Options& options) {
  if (options.format) return &formatRow(*options.format);
  return options.outputPath.empty() ? nullptr : &formatRow(formatOfPath(options.outputPath));
}
bool writesStatFile(const Options& options) {
  const FormatRow* format = namedFormat(options);
  return format != nullptr && format->binary;
}
// The refusal of a format that lacks a command's text ("compare -o progress.sav"
// would otherwise fill a .sav with text); empty when the format has it.
std::string refusedFormat(const Options& options, const char* command, bool (*lacks)(const FormatRow& row)) {
  const FormatRow* format = namedFormat(options);
  if (format == nullptr || !lacks(*format)) return "";
  return "'" + std::string(command) + "' writes no " + formatNames(lacks) + " file";
}

}  // namespace batch
