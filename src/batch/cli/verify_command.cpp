// verify: double entry, of two response files or two tables of entries.

#include "batch/cli/command_parts.h"

#include "batch/read/entry_table.h"
#include "batch/results/verify.h"

namespace batch {

namespace {

// Verifies two tables of entries, matched by subject.
int runVerifyTables(RunContext& context) {
  const Options& options = context.options;
  std::vector<EntryTable> tables;
  // Both tables are read before anything is decided, so one run reports the errors of both.
  for (const Source& source : options.sources) {
    platform::FileReader& fs = readerOf(source.path, context.files);
    TableFile tableFile = tableFileOf(source.path, source.byExtension, options.delimiter, options.sheet);
    // The stop signal is passed on by hand, because tableFileOf is given only the path and the
    // options.
    tableFile.stopSignal = context.files.stopSignal;
    tables.push_back(readEntryTable(fs, tableFile, options.columns, options.missing));
    for (const RunError& error : tables.back().errors) context.diagnostics.fail(error);
  }
  // A table with errors is not compared at all: rows missing from it would show up as differences
  // between the entries. Such a run ends with the usage status, apart from the status for entries
  // that differ.
  if (context.diagnostics.failed()) return program::EXIT_USAGE;
  // checkVerify admits exactly two sources for this command, so both indexes exist.
  const TableComparison comparison = compareTables(tables[0].rows, tables[1].rows);
  context.output.write(context.format.tableComparison(comparison, options.sources[0].path, options.sources[1].path));
  return comparison.differences.empty() ? program::EXIT_OK : program::EXIT_FAILED;
}

}  // namespace

// The first source decides for both, because checkVerify lets through two files or two tables but
// no mixture.
int runVerify(RunContext& context) {
  if (context.options.sources.front().table) return runVerifyTables(context);
  std::vector<core::ScoreSheet> entries;
  for (const Source& source : context.options.sources) {
    // An operand that gives no subject is skipped without ending the loop, so the second is still
    // looked at when the first fails.
    if (std::optional<Subject> subject =
            responseOperand(source.path, context, "two tables are verified by verify --csv A --csv B (or --table)")) {
      reportWarnings(*subject, context.diagnostics);
      entries.push_back(subject->sheet);
    }
  }
  // Fewer than two sheets means that an operand gave no subject; there is nothing to compare then.
  if (entries.size() != 2) return program::EXIT_USAGE;
  const std::vector<ItemDifference> differences = differingItems(entries[0], entries[1]);
  context.output.write(
      context.format.differences(differences, context.options.sources[0].path, context.options.sources[1].path));
  // The status carries the result, so a script can tell agreement from differences without parsing
  // the output.
  return differences.empty() ? program::EXIT_OK : program::EXIT_FAILED;
}

std::string checkVerify(const Options& options, std::size_t files, std::size_t tables) {
  // The format needs both functions, although one run uses only one of them: differences for two
  // files, tableComparison for two tables. A format with just one is refused for either kind of
  // input.
  if (std::string refusal = refusedFormat(
          options, "verify", [](const FormatRow& row) { return !row.differences || !row.tableComparison; });
      !refusal.empty())
    return refusal;
  return (files == 2 && tables == 0) || (files == 0 && tables == 2)
             ? ""
             : "'verify' takes two response files, or two tables (--csv or --table)";
}

}  // namespace batch
