#include "batch/writer.h"

#include "batch/stat_output.h"

namespace batch {

namespace {

/// The text formats: their own functions behind the interface.
class TextWriter final : public ScoreWriter {
 public:
  TextWriter(Format format, const ScoringKey& key, const FormatSettings& settings, BufferedOutput& output)
      : format_(format), key_(key), settings_(settings), output_(output) {}
  void begin() override { output_.write(formatBegin(format_, key_, settings_)); }
  std::string subject(const SubjectScores& scores) override {
    text_.clear();  // its room kept from subject to subject
    replaced_ += appendSubject(text_, format_, scores, key_, settings_);
    output_.write(text_);
    return {};
  }
  std::string end() override {
    output_.write(formatEnd(format_, settings_));
    return {};
  }
  void progress(const Progress& progress) override { output_.write(formatProgress(format_, progress, settings_)); }
  void differences(const std::vector<ItemDifference>& differences, const std::string& first,
                   const std::string& second) override {
    output_.write(formatDifferences(format_ == Format::Html ? Format::Table : format_, differences, first, second));
  }
  std::size_t controlsReplaced() const override { return replaced_; }

 private:
  Format format_;
  const ScoringKey& key_;
  FormatSettings settings_;
  BufferedOutput& output_;
  std::string text_;
  std::size_t replaced_ = 0;
};

/// SPSS and Stata files: the subjects spooled, the file written at the end.
class StatWriter final : public ScoreWriter {
 public:
  StatWriter(Format format, const ScoringKey& key, const FormatSettings& settings, BufferedOutput& output)
      : stat_(format == Format::Sav ? StatFormat::Sav : StatFormat::Dta, key, settings), output_(output) {}
  void begin() override {}
  std::string subject(const SubjectScores& scores) override {
    if (error_.empty()) return error_ = stat_.add(scores);
    return {};  // reported once
  }
  std::string end() override {
    return stat_.finish([&](std::string_view bytes) {
      output_.write(bytes);
      return true;
    });
  }
  // The commands that write these are refused on the command line.
  void progress(const Progress&) override {}
  void differences(const std::vector<ItemDifference>&, const std::string&, const std::string&) override {}

 private:
  StatScoresOutput stat_;
  BufferedOutput& output_;
  std::string error_;
};

}  // namespace

std::unique_ptr<ScoreWriter> makeWriter(Format format, const ScoringKey& key, const FormatSettings& settings,
                                        BufferedOutput& output) {
  if (isBinaryFormat(format)) return std::make_unique<StatWriter>(format, key, settings, output);
  return std::make_unique<TextWriter>(format, key, settings, output);
}

}  // namespace batch
