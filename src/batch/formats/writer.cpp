/*
 * Binds each output format to its names, extensions and functions in one constant table, and
 * answers lookups in it by format, by name or by a path's extension. Small ScoreWriter classes
 * adapt the formats' own functions to one stream: begin, then subject for each subject, then end.
 * The text formats pass each subject on to the shared BufferedOutput as it comes, while the SPSS,
 * Stata and Excel writers hand over their bytes only in end, so without that call they write
 * nothing. Rows hold plain function pointers, which is why templates and thin wrappers fit
 * differing signatures to one shape.
 */
#include "batch/formats/writer.h"

#include "batch/formats/html_report.h"
#include "batch/formats/stat_output.h"
#include "batch/formats/summary_formats.h"
#include "batch/formats/workbook_output.h"
#include "batch/formats/difference_formats.h"
#include "batch/formats/progress_formats.h"

namespace batch {

namespace {

/// What the writers share: the output, the key and the settings.
class TextWriter : public ScoreWriter {
 public:
  // The key and the output are held by reference and must outlive the writer; the settings are
  // copied.
  TextWriter(const ScoringKey& key, const FormatSettings& settings, BufferedOutput& output)
      : key_(key), settings_(settings), output_(output) {}
  // Formats with nothing before the first subject or after the last keep these empty versions.
  void begin() override {}
  std::string end() override { return {}; }

 protected:
  const ScoringKey& key_;
  FormatSettings settings_;
  BufferedOutput& output_;
};

/// CSV: a header row, a row per subject (CR LF).
class CsvWriter final : public TextWriter {
 public:
  using TextWriter::TextWriter;
  void begin() override { output_.write(csvHeader(settings_)); }
  std::string subject(const SubjectScores& scores) override {
    // appendCsvRow returns how many control characters it replaced in this row; the sum feeds
    // controlsReplaced.
    output_.writeAppended([&](std::string& out) { replaced_ += appendCsvRow(out, scores, settings_); });
    return {};
  }
  std::size_t controlsReplaced() const override { return replaced_; }

 private:
  std::size_t replaced_ = 0;
};

/// JSON Lines: an object per subject.
class JsonWriter final : public TextWriter {
 public:
  using TextWriter::TextWriter;
  std::string subject(const SubjectScores& scores) override {
    output_.writeAppended([&](std::string& out) { appendJsonLine(out, scores, settings_); });
    return {};
  }
};

/// The table for people: a block per subject.
class TableWriter final : public TextWriter {
 public:
  using TextWriter::TextWriter;
  std::string subject(const SubjectScores& scores) override {
    output_.write(tableBlock(scores, key_, settings_));
    return {};
  }
};

/// HTML: one page, a section per subject.
class HtmlWriter final : public TextWriter {
 public:
  using TextWriter::TextWriter;
  void begin() override { output_.write(htmlBegin(key_, settings_)); }
  std::string subject(const SubjectScores& scores) override {
    output_.write(htmlSubject(scores, key_, settings_));
    return {};
  }
  std::string end() override {
    output_.write(htmlEnd(settings_));
    return {};
  }
};

/// SPSS and Stata files: the subjects spooled, the file written at the end.
class StatWriter final : public TextWriter {
 public:
  StatWriter(StatFormat format, const ScoringKey& key, const FormatSettings& settings, BufferedOutput& output)
      : TextWriter(key, settings, output), stat_(format, key, settings) {}
  std::string subject(const SubjectScores& scores) override {
    // The assignment both keeps the error and returns it. Once error_ is set, later subjects no
    // longer reach stat_, so the same fault is not told once per subject.
    if (error_.empty()) return error_ = stat_.add(scores);
    return {};  // reported once
  }
  // After an error stat_ took no new subject, so its last warning would belong to an earlier one.
  std::string subjectWarning() const override { return error_.empty() ? stat_.warning() : std::string(); }
  std::string end() override {
    return stat_.finish([&](std::string_view bytes) {
      output_.write(bytes);
      return true;
    });
  }

 private:
  StatScoresOutput stat_;
  std::string error_;
};

/// Excel workbooks: a row per subject as it comes, the file put together at
/// the end.
class WorkbookWriter final : public TextWriter {
 public:
  using TextWriter::TextWriter;
  std::string subject(const SubjectScores& scores) override {
    // Asked before add, so the call that breaks the workbook still returns its error text and only
    // the later ones are silent. An error that leaves the workbook whole is returned for its own
    // subject, and the next subject is tried as usual.
    if (workbook_.broken()) return {};  // reported once
    return workbook_.add(scores);
  }
  std::string subjectWarning() const override { return workbook_.broken() ? std::string() : workbook_.warning(); }
  std::string end() override {
    // The result tells finish whether the output still accepts bytes, so a failed write can end
    // the handing over.
    return workbook_.finish([&](std::string_view bytes) {
      output_.write(bytes);
      return !output_.failed();
    });
  }

 private:
  // Initialized after the TextWriter base, so key_ and settings_ are already set when they are
  // passed on here.
  WorkbookScoresOutput workbook_{key_, settings_};
};

// Gives each writer class a factory of the exact type of FormatRow::writer; the class needs a
// constructor taking key, settings and output.
template <class Writer>
std::unique_ptr<ScoreWriter> writerOf(const ScoringKey& key, const FormatSettings& settings, BufferedOutput& output) {
  return std::make_unique<Writer>(key, settings, output);
}

// The format is a template argument because the pointer in the row has no parameter for it: Sav
// and Dta become two separate functions.
template <StatFormat format>
std::unique_ptr<ScoreWriter> statWriterOf(const ScoringKey& key, const FormatSettings& settings,
                                          BufferedOutput& output) {
  return std::make_unique<StatWriter>(format, key, settings, output);
}

// The texts that CSV and JSON write without the sources, and the summary without the key.
std::string csvDifferencesOf(const std::vector<ItemDifference>& differences, const std::string&, const std::string&) {
  return csvDifferences(differences);
}
std::string jsonDifferencesOf(const std::vector<ItemDifference>& differences, const std::string&, const std::string&) {
  return jsonDifferences(differences);
}
std::string csvTableComparisonOf(const TableComparison& comparison, const std::string&, const std::string&) {
  return csvTableComparison(comparison);
}
std::string jsonTableComparisonOf(const TableComparison& comparison, const std::string&, const std::string&) {
  return jsonTableComparison(comparison);
}
std::string csvSummaryOf(const std::vector<SummaryLine>& lines, const ScoringKey&) { return csvSummary(lines); }
std::string jsonSummaryOf(const std::vector<SummaryLine>& lines, const ScoringKey&) { return jsonSummary(lines); }

// The HTML page of the differences of two entries or tables is the table for
// people (chosen here, row by row, as every format's texts are).
constexpr FormatRow FORMATS[] = {
    {Format::Table, "table", {"txt", nullptr}, false, writerOf<TableWriter>, tableProgress, tableDifferences,
     tableTableComparison, tableSummary},
    {Format::Csv, "csv", {"csv", nullptr}, false, writerOf<CsvWriter>, csvProgress, csvDifferencesOf,
     csvTableComparisonOf, csvSummaryOf},
    {Format::Json, "json", {"json", "jsonl"}, false, writerOf<JsonWriter>, jsonProgress, jsonDifferencesOf,
     jsonTableComparisonOf, jsonSummaryOf},
    {Format::Html, "html", {"html", "htm"}, false, writerOf<HtmlWriter>, htmlProgress, tableDifferences,
     tableTableComparison, htmlSummary},
    {Format::Sav, "sav", {"sav", nullptr}, true, statWriterOf<StatFormat::Sav>, nullptr, nullptr, nullptr, nullptr},
    {Format::Dta, "dta", {"dta", nullptr}, true, statWriterOf<StatFormat::Dta>, nullptr, nullptr, nullptr, nullptr},
    {Format::Xlsx, "xlsx", {"xlsx", nullptr}, true, writerOf<WorkbookWriter>, nullptr, nullptr, nullptr, nullptr},
};

// The extension of a path's last entry, in lower case; empty for none.
std::string lowerExtension(std::string_view path) {
  // Only the last entry counts, so the dot in "runs.v2/scores" is not taken for an extension.
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The last dot decides: "a.b.CSV" gives "csv". A name ending in a dot gives an empty text, the
  // same as no dot.
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(name.substr(dot + 1));
  // Changes ASCII letters only, so the result does not depend on the locale.
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

}  // namespace

std::span<const FormatRow> formatTable() { return FORMATS; }

// A value without a row gets the first row, the table for people, so the reference is valid for
// any input.
const FormatRow& formatRow(Format format) {
  for (const FormatRow& row : FORMATS)
    if (row.format == format) return row;
  return FORMATS[0];
}

// The match is exact, so "CSV" finds nothing. The pointer leads into the constant table and is not
// to be freed.
const FormatRow* formatNamed(std::string_view name) {
  for (const FormatRow& row : FORMATS)
    if (name == row.name) return &row;
  return nullptr;
}

namespace {

// The row whose extensions hold a path's; null for none.
const FormatRow* rowOfExtension(std::string_view path) {
  const std::string extension = lowerExtension(path);
  // Unused extension slots are null and must be skipped before the comparison, which would read
  // through the pointer.
  for (const FormatRow& row : FORMATS)
    for (const char* known : row.extensions)
      if (known != nullptr && extension == known) return &row;
  return nullptr;
}

}  // namespace

// Both "scores" and "scores.dat" end up as Csv; a caller cannot tell this fallback from a real
// ".csv".
Format formatOfPath(std::string_view path) {
  const FormatRow* row = rowOfExtension(path);
  return row != nullptr ? row->format : Format::Csv;
}

// For Csv, "x.sav" returns the Sav row and "x.txt" returns null; for Sav, "x.txt" returns the
// Table row, since binary bytes are not plain text.
const FormatRow* clashingExtension(std::string_view path, Format format) {
  const FormatRow* row = rowOfExtension(path);
  if (row == nullptr || row->format == format) return nullptr;
  if (row->format == Format::Table && !formatRow(format).binary) return nullptr;
  return row;
}

std::string unwrittenFormatOf(std::string_view path) {
  static constexpr std::pair<const char*, const char*> UNWRITTEN[] = {
      {"xls", "an Excel 97-2003 workbook"},      {"ods", "an OpenDocument spreadsheet"},
      {"parquet", "a Parquet file"}, {"feather", "a Feather file"},     {"rds", "an R data file"},
      {"rdata", "an R data file"},   {"pdf", "a PDF document"},
  };
  // Compared in lower case, so the names in the list above must be lower case too.
  const std::string extension = lowerExtension(path);
  for (const auto& [name, kind] : UNWRITTEN)
    if (extension == name) return kind;
  return {};
}

// The names are gathered first because the last separator depends on their number: one gives
// "sav", two "sav or dta", three "sav, dta or xlsx", none an empty text.
std::string formatNames(bool (*has)(const FormatRow& row)) {
  std::vector<const char*> names;
  for (const FormatRow& row : FORMATS)
    if (has(row)) names.push_back(row.name);
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
  return list;
}

// The writer keeps references to key and output, so both must live until it is destroyed.
std::unique_ptr<ScoreWriter> makeWriter(Format format, const ScoringKey& key, const FormatSettings& settings,
                                        BufferedOutput& output) {
  return formatRow(format).writer(key, settings, output);
}

}  // namespace batch
