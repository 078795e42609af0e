#pragma once
// The companion's commands in one table, as ninja keeps its tools: a row holds
// a command's name, its lines of --help, the check of its operands and the
// function that runs it. The command line, --help and the dispatch all read it.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "batch/cli/options.h"
#include "batch/results/norms.h"
#include "batch/formats/output.h"
#include "batch/common/run_error.h"
#include "batch/results/scores.h"
#include "batch/cli/run_settings.h"
#include "batch/read/sources.h"
#include "batch/formats/writer.h"

namespace batch {

/// What a command works with.
struct RunContext {
  const Options& options;
  RunFiles files;
  const ScoringKey& key;
  const NormsLoad& norms;
  ScoreWriter& writer;
  const FormatRow& format;  ///< the texts of the format, besides the writer's stream
  const FormatSettings& settings;
  BufferedOutput& output;
  Diagnostics& diagnostics;
  /// The subjects a command wrote (score, summary, norms, compare); empty for
  /// the others. A run that wrote none leaves the file of -o as it was.
  std::optional<std::size_t> subjectsWritten{};
};

/// One command.
struct CommandEntry {
  Command command;
  const char* name;   ///< the first operand that names it; empty for scoring, which needs none
  const char* usage;  ///< its lines of the synopsis, one per line, without the program's name
  const char* help;   ///< its entry under "Commands:" in --help; empty for none
  /// Runs without norms, inputs or -o, its output to standard output.
  bool standalone;
  /// Its output is written also when it failed (scoring: the subjects that were scored).
  bool writesWhenFailed;
  /// The usage error of its operands (files given as operands, tables by --csv); empty when good.
  std::string (*check)(const Options& options, std::size_t files, std::size_t tables);
  /// Runs it: its own exit status, which the errors of its diagnostics may raise.
  int (*run)(RunContext& context);
};

/// Every command, in the order of --help.
std::span<const CommandEntry> commandTable();

/// The row of a command.
const CommandEntry& commandEntry(Command command);

/// The command that an operand names; null for none.
const CommandEntry* commandNamed(std::string_view word);

/// Prints the scoring key: the nine subscales and the additional items.
std::string keyText(const ScoringKey& key);

}  // namespace batch
