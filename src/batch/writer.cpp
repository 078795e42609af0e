#include "batch/writer.h"

#include "batch/html_report.h"
#include "batch/stat_output.h"
#include "batch/summary_formats.h"
#include "batch/workbook_output.h"

namespace batch {

namespace {

/// What the formats share: the output, the key and the settings. A comparison,
/// the differences of two entries or tables and a summary come as the table
/// unless a format has a form of its own.
class TextWriter : public ScoreWriter {
 public:
  TextWriter(const ScoringKey& key, const FormatSettings& settings, BufferedOutput& output)
      : key_(key), settings_(settings), output_(output) {}
  void begin() override {}
  std::string end() override { return {}; }
  void progress(const std::vector<Progress>& all) override { output_.write(tableProgress(all, settings_)); }
  void differences(const std::vector<ItemDifference>& differences, const std::string& first,
                   const std::string& second) override {
    output_.write(tableDifferences(differences, first, second));
  }
  void tableComparison(const TableComparison& comparison, const std::string& first,
                       const std::string& second) override {
    output_.write(tableTableComparison(comparison, first, second));
  }
  void summary(const std::vector<SummaryLine>& lines) override { output_.write(tableSummary(lines, key_)); }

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
    output_.writeAppended([&](std::string& out) { replaced_ += appendCsvRow(out, scores, settings_); });
    return {};
  }
  void progress(const std::vector<Progress>& all) override { output_.write(csvProgress(all, settings_)); }
  void differences(const std::vector<ItemDifference>& differences, const std::string&, const std::string&) override {
    output_.write(csvDifferences(differences));
  }
  void tableComparison(const TableComparison& comparison, const std::string&, const std::string&) override {
    output_.write(csvTableComparison(comparison));
  }
  void summary(const std::vector<SummaryLine>& lines) override { output_.write(csvSummary(lines)); }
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
  void progress(const std::vector<Progress>& all) override { output_.write(jsonProgress(all, settings_)); }
  void differences(const std::vector<ItemDifference>& differences, const std::string&, const std::string&) override {
    output_.write(jsonDifferences(differences));
  }
  void tableComparison(const TableComparison& comparison, const std::string&, const std::string&) override {
    output_.write(jsonTableComparison(comparison));
  }
  void summary(const std::vector<SummaryLine>& lines) override { output_.write(jsonSummary(lines)); }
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

/// HTML: one page, a section per subject, or the summary's page; the
/// differences of two entries or tables as the table.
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
  void progress(const std::vector<Progress>& all) override { output_.write(htmlProgress(all, settings_)); }
  void summary(const std::vector<SummaryLine>& lines) override { output_.write(htmlSummary(lines, key_)); }
};

/// SPSS and Stata files: the subjects spooled, the file written at the end. A
/// comparison, the differences of two entries or tables and a summary have no
/// such file: the table.
class StatWriter final : public TextWriter {
 public:
  StatWriter(Format format, const ScoringKey& key, const FormatSettings& settings, BufferedOutput& output)
      : TextWriter(key, settings, output),
        stat_(format == Format::Sav ? StatFormat::Sav : StatFormat::Dta, key, settings) {}
  std::string subject(const SubjectScores& scores) override {
    if (error_.empty()) return error_ = stat_.add(scores);
    return {};  // reported once
  }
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
/// the end. A comparison, the differences and a summary: the table.
class WorkbookWriter final : public TextWriter {
 public:
  using TextWriter::TextWriter;
  std::string subject(const SubjectScores& scores) override {
    if (workbook_.broken()) return {};  // reported once
    return workbook_.add(scores);
  }
  std::string end() override {
    return workbook_.finish([&](std::string_view bytes) {
      output_.write(bytes);
      return !output_.failed();
    });
  }

 private:
  WorkbookScoresOutput workbook_{key_, settings_};
};

}  // namespace

std::unique_ptr<ScoreWriter> makeWriter(Format format, const ScoringKey& key, const FormatSettings& settings,
                                        BufferedOutput& output) {
  switch (format) {
    case Format::Csv: return std::make_unique<CsvWriter>(key, settings, output);
    case Format::Json: return std::make_unique<JsonWriter>(key, settings, output);
    case Format::Html: return std::make_unique<HtmlWriter>(key, settings, output);
    case Format::Sav:
    case Format::Dta: return std::make_unique<StatWriter>(format, key, settings, output);
    case Format::Xlsx: return std::make_unique<WorkbookWriter>(key, settings, output);
    case Format::Table: break;
  }
  return std::make_unique<TableWriter>(key, settings, output);
}

}  // namespace batch
