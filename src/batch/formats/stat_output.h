#pragma once
// The scores as an SPSS (.sav) or Stata (.dta) file, with the columns of the
// CSV output and a label for each. The subjects are spooled to a scratch file
// as they come and the file is written at the end, once the number of rows
// and the width of every text are known, so that memory stays flat.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/formats/score_formats.h"
#include "batch/read/stat_file.h"
#include "platform/spool_file.h"

namespace batch {

/// The label of each column of the scores, by its CSV name ("SOM_mean":
/// "Somatization: mean of the answered items (0-4)").
struct ScoreColumn {
  std::string name;
  std::string label;
  bool numeric = true;
  bool yesNo = false;
  bool whole = false;  ///< a count, written in a whole-number format
};
std::vector<ScoreColumn> scoreColumns(const ScoringKey& key, const FormatSettings& settings);

/// Where the values of one subject's row go, in the order of scoreColumns:
/// texts as UTF-8, numbers as the decimal that the CSV shows (empty: no value).
struct ScoreRowValues {
  std::function<bool(std::string_view text)> text;  ///< false: the text cannot be written
  std::function<void(std::optional<double> number)> number;
};

/// Hands on one subject's row; the column whose text was refused (the row
/// ends there), or empty when every value was taken.
std::optional<std::size_t> visitScoreRow(const SubjectScores& scores, const FormatSettings& settings,
                                         const ScoreRowValues& values);

/// The double nearest to the shortest decimal of a single, the number that
/// the CSV output shows (0.1f as 0.1).
double shortestDecimal(float value);

/// A kept text that may be written as a number: plain digits with an optional
/// sign and point, no zero padding ("007" stays a text).
bool isPlainNumberText(std::string_view text, double& value);

class StatScoresOutput {
 public:
  StatScoresOutput(StatFormat format, const ScoringKey& key, const FormatSettings& settings);

  /// Spools one subject; the error text, or empty. A text longer than the
  /// format holds is cut, and warning() names its columns.
  std::string add(const SubjectScores& scores);
  /// The warning of the subject last added; empty for none.
  const std::string& warning() const { return warning_; }
  /// Writes the file to the sink; the error text, or empty.
  std::string finish(const std::function<bool(std::string_view bytes)>& sink);

 private:
  // A kept column's variable label, format and value labels from the input (kept: its index among them).
  void carryDictionary(StatOutputColumn& out, std::size_t kept) const;
  // A numeric subject variable's format: its input column's, of the same family, else a whole-number one.
  void idFormat(StatOutputColumn& out) const;
  // The file's columns, and the kept columns left out as copies of the subject variable (dropped).
  std::vector<StatOutputColumn> fileColumns(std::vector<bool>& dropped) const;
  // The names of the file's columns, and the kept columns left out as copies of the subject variable.
  std::vector<std::string> columnNames(bool ownName, std::vector<bool>& dropped) const;
  // Whether the input's formats mean something to the format written (SPSS's F8.0 nothing to Stata).
  bool sameFamily(const StatDictionary& dictionary) const;
  // Writes the records gathered to the scratch file; false when it failed.
  bool spoolRecords();
  static constexpr std::size_t SPOOL_BLOCK = 64 * 1024;

  StatFormat format_;
  FormatSettings settings_;
  std::vector<ScoreColumn> columns_;
  std::vector<std::size_t> widths_;    // the longest text of each column
  std::vector<bool> allNumbers_;       // every text of the column is a plain number
  std::string idName_;                 // the subjects' id column, when all came from one of that name
  bool oneIdName_ = true;
  bool idNumeric_ = true;              // every subject's id column held numbers
  bool idWhole_ = true;                // and every id is a whole number
  std::vector<bool> keptIsId_;         // each kept column's every value is the subject's
  std::string id_;                     // the subject of the row being added
  std::shared_ptr<const KeptDictionary> keptDictionary_;  // the kept columns' labels, when all came from one file
  bool oneDictionary_ = true;
  platform::SpoolFile spool_;
  long rows_ = 0;
  std::string record_;  // the records not yet written to the scratch file
  std::vector<StatValue> values_;
  std::string warning_;
};

}  // namespace batch
