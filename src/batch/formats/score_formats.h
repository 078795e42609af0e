#pragma once
// The output formats of the scores: CSV, JSON Lines and the table for people,
// one subject at a time, so that the scores stream subject by subject (the
// writers of writer.h put them together).

#include <string>
#include <vector>

#include "batch/results/scores.h"

namespace batch {

/// The formats of --format (writer.h: a row of the format table each).
enum class Format { Table, Csv, Json, Html, Sav, Dta, Xlsx };

/// What every format's text depends on besides the scores.
struct FormatSettings {
  bool withT = false;  ///< norms were given: the T-scores are shown
  std::string normGroup;  ///< the norm group's name, when withT (empty with a group per subject)
  std::vector<std::string> keptNames;  ///< the --keep columns, after the subject
  bool groupPerSubject = false;  ///< --group-by: each subject's norm group is a column, after the kept ones
  float caseT = 63;  ///< the threshold of the case column, when withT
  bool withCutoff = false;  ///< a clinical and a normal group were given: the cut-off is shown
  std::vector<int> criticalItems{15};  ///< the critical items, in item order, each once
  bool withItems = false;  ///< the 90 answers are written too
};

/// One subject's CSV row, CR LF included, appended to row; the control
/// characters of its text fields that were replaced.
std::size_t appendCsvRow(std::string& row, const SubjectScores& scores, const FormatSettings& settings);

/// One subject's JSON line appended to line.
void appendJsonLine(std::string& line, const SubjectScores& scores, const FormatSettings& settings);

/// One subject's block of the table for people.
std::string tableBlock(const SubjectScores& scores, const ScoringKey& key, const FormatSettings& settings);

/// The endorsed critical items as one field: "15=2 63=1", empty for none.
std::string endorsedText(const SubjectScores& scores, const std::vector<int>& items);

/// The names of the computed columns, in the order of the CSV (subject first;
/// the kept columns go right after it).
std::vector<std::string> computedColumnNames(const FormatSettings& settings);

/// A kept column renamed in the output.
struct KeptRename {
  std::string from, to;
};

/// Renames the kept columns of settings that a computed column's name has (in
/// any case, also as an SPSS or Stata name: "gsi", "SOM-n"): "GSI" is kept as
/// "kept_GSI", so that no computed column's name ever changes. The renamed ones.
std::vector<KeptRename> nameKeptColumns(FormatSettings& settings);

/// The one warning that names the renamed kept columns; empty for none.
std::string keptRenameWarning(const std::vector<KeptRename>& renamed);

/// The CSV header row, CR LF included.
std::string csvHeader(const FormatSettings& settings);

/// A bar of a value on a 0 to top range, width cells of block characters (eighths).
std::string blockBar(float value, float top, int width);

}  // namespace batch
