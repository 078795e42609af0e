#pragma once
// The output formats in one table, a row per format: its name for --format,
// the extensions that choose it for -o, whether its bytes are for no terminal,
// the writer of its stream of scores and its texts of a comparison, of the
// differences of two entries or tables and of a summary. The command line,
// --help, the commands and the dispatch all read it; a format is one row and
// the file of its writers.

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/results/compare.h"
#include "batch/formats/output.h"
#include "batch/results/sample_statistics.h"
#include "batch/formats/score_formats.h"
#include "batch/results/scores.h"
#include "batch/results/verify.h"

namespace batch {

/// Writes one format's stream of scores to the run's output. A method that
/// can fail gives the error's text, empty when it did not.
class ScoreWriter {
 public:
  virtual ~ScoreWriter() = default;
  /// The text before the first subject.
  virtual void begin() = 0;
  /// One subject's scores; after an error the writer takes no more.
  virtual std::string subject(const SubjectScores& scores) = 0;
  /// The warning of the subject last written (a text cut to fit the format); empty for none.
  virtual std::string subjectWarning() const { return {}; }
  /// The text after the last subject.
  virtual std::string end() = 0;
  /// How many control characters of text fields the format replaced so far.
  virtual std::size_t controlsReplaced() const { return 0; }
};

/// One output format. A text that a format does not have is null, and the
/// command that would write it refuses the format (as the file formats refuse
/// a comparison): no format falls back on another's text.
struct FormatRow {
  Format format;
  const char* name;                       ///< its word for --format
  std::array<const char*, 2> extensions;  ///< -o's extensions that choose it, in lower case (null: none)
  bool binary;                            ///< bytes that no terminal shows
  std::unique_ptr<ScoreWriter> (*writer)(const ScoringKey& key, const FormatSettings& settings,
                                         BufferedOutput& output);
  /// Whole comparisons of administrations: of one subject's files, or of each subject of a long table.
  std::string (*progress)(const std::vector<Progress>& all, const FormatSettings& settings);
  /// The whole list of the items on which two entries differ.
  std::string (*differences)(const std::vector<ItemDifference>& differences, const std::string& firstSource,
                             const std::string& secondSource);
  /// The whole comparison of two tables of entries.
  std::string (*tableComparison)(const TableComparison& comparison, const std::string& firstSource,
                                 const std::string& secondSource);
  /// The whole summary of a sample.
  std::string (*summary)(const std::vector<SummaryLine>& lines, const ScoringKey& key);
};

/// Every format, in the order of --format's list.
std::span<const FormatRow> formatTable();

/// The row of a format.
const FormatRow& formatRow(Format format);

/// The format that --format names; null for none.
const FormatRow* formatNamed(std::string_view name);

/// The format that an output file's extension names (.csv, .json/.jsonl,
/// .html/.htm, .txt for the table, .sav, .dta, .xlsx; in any case); csv for any other.
Format formatOfPath(std::string_view path);

/// The format that an output file's extension names when that is not format:
/// the file would hold what its name does not promise (x.sav holding CSV).
/// Null when the extension names no format, or this one; .txt, plain text,
/// holds any format that is text.
const FormatRow* clashingExtension(std::string_view path, Format format);

/// What a known file format that the program does not write is called, by
/// a path's extension in any case (.xls: "an Excel 97-2003 workbook"); empty for any other.
std::string unwrittenFormatOf(std::string_view path);

/// The names of the formats that have a property, in table order, as a list
/// ("sav, dta or xlsx").
std::string formatNames(bool (*has)(const FormatRow& row));

/// The writer of a format, writing to output.
std::unique_ptr<ScoreWriter> makeWriter(Format format, const ScoringKey& key, const FormatSettings& settings,
                                        BufferedOutput& output);

}  // namespace batch
