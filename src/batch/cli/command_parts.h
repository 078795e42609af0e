#pragma once
// The commands' own parts, each command in a file of its own (score_command.cpp,
// compare_command.cpp ...): its run and the check of its operands, which the
// command table (commands.cpp) names; and what the commands share: the check
// and scoring of a subject, the stream of scored subjects, a response file
// operand, the refusal of a format that lacks a command's text.

#include <functional>
#include <optional>
#include <string>

#include "batch/cli/commands.h"

namespace batch {

int runScore(RunContext& context);
int runCompare(RunContext& context);
int runVerify(RunContext& context);
int runSummary(RunContext& context);
int runNorms(RunContext& context);
int runKey(RunContext& context);
std::string checkScore(const Options& options, std::size_t files, std::size_t tables);
std::string checkCompare(const Options& options, std::size_t files, std::size_t tables);
std::string checkVerify(const Options& options, std::size_t files, std::size_t tables);
std::string checkSummary(const Options& options, std::size_t files, std::size_t tables);
std::string checkNorms(const Options& options, std::size_t files, std::size_t tables);
std::string checkKey(const Options& options, std::size_t files, std::size_t tables);

/// Checks and scores one subject's raw answers into scores (a room that an
/// earlier subject's scores may hold); false when they fail the check (reported).
bool scoreChecked(Subject& subject, RunContext& context, SubjectScores& scores);
/// scoreChecked into scores of their own; empty when the answers fail the check.
std::optional<SubjectScores> scoreChecked(Subject& subject, RunContext& context);
/// Reads, checks and scores every subject of the sources and hands each on with its checked answers.
void scoreEach(RunContext& context, const std::function<void(Subject&, const SubjectScores&)>& each);
/// Reads a response file operand of compare or verify; one that is a table or
/// something else by its content is refused (reported), with what to use.
std::optional<Subject> responseOperand(const std::string& path, RunContext& context, const char* tableUse);
/// The format that --format, else -o's extension, names; null when neither
/// does (the default, the table or CSV, writes every command's output).
const FormatRow* namedFormat(const Options& options);
/// Whether that format is a file format (sav, dta, xlsx).
bool writesStatFile(const Options& options);
/// The refusal of a format that lacks a command's text ("compare -o progress.sav"
/// would otherwise fill a .sav with text); empty when the format has it.
std::string refusedFormat(const Options& options, const char* command, bool (*lacks)(const FormatRow& row));

}  // namespace batch
