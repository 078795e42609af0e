#pragma once
// What the companion's command line says: the command, its inputs and every
// option, as plain data that the commands read.

#include <optional>
#include <string>
#include <vector>

#include "batch/results/answers.h"
#include "batch/results/caseness.h"
#include "batch/formats/score_formats.h"
#include "batch/results/scores.h"
#include "batch/read/written_dates.h"
#include "batch/read/sources.h"
#include "batch/read/table_source.h"

namespace batch {

/// What the run does.
enum class Command {
  Score,    ///< score response files and tables
  Key,      ///< print the scoring key
  Compare,  ///< the progress of one subject over administrations
  Verify,   ///< compare two entries of one form item by item, or two tables of entries
  Summary,  ///< statistics of a sample
  Norms,    ///< a norms file built from a reference sample
};

/// Everything the command line says.
struct Options {
  Command command = Command::Score;
  bool help = false;
  bool version = false;
  std::optional<Format> format;  ///< empty: the default for where the output goes
  std::string outputPath;        ///< -o; empty for standard output ("-o -" too)
  AnswerCoding coding;
  ScoringRules rules;
  MissingMarkers missing;
  ColumnChoice columns;            ///< --items, --id, --keep, --group-by
  std::optional<char> delimiter;   ///< --delimiter; empty: from each table's header line
  std::string sheet;               ///< --sheet: a workbook's sheet; empty: the first that names the items
  float caseT = CASE_T;                ///< --case-t
  std::vector<Source> sources;
  bool followLinks = false;  ///< --follow-links: a directory's links that lead out of it are followed
  std::string normsPath;  ///< --norms
  std::string normGroup;  ///< --group (or each subject's, with --group-by)
  std::vector<int> criticalItems{15};  ///< --critical: item numbers in item order, each once
  bool withItems = false;              ///< --with-items: the 90 answers in the output
  std::vector<std::string> labels;     ///< compare --labels: one per administration
  std::string clinicalGroup;           ///< compare --clinical: the clinical norm group
  std::string normalGroup;             ///< compare --normal: the normal norm group
  std::string orderColumn;             ///< compare --order: the column that orders a long table's rows
  DateOrder dateOrder = DateOrder::Unset;  ///< compare --date-order: how slashed dates of the order column read
};

}  // namespace batch
