#include "batch/writer.h"

namespace batch {

namespace {

/// The formats' own functions behind the interface.
class FormatWriter final : public ScoreWriter {
 public:
  FormatWriter(Format format, const ScoringKey& key, const FormatSettings& settings)
      : format_(format), key_(key), settings_(settings) {}
  void begin(std::string& out) override { out += formatBegin(format_, key_, settings_); }
  void subject(std::string& out, const SubjectScores& scores) override {
    replaced_ += appendSubject(out, format_, scores, key_, settings_);
  }
  void end(std::string& out) override { out += formatEnd(format_, settings_); }
  void progress(std::string& out, const Progress& progress) override {
    out += formatProgress(format_, progress, settings_);
  }
  void differences(std::string& out, const std::vector<ItemDifference>& differences, const std::string& first,
                   const std::string& second) override {
    out += formatDifferences(format_ == Format::Html ? Format::Table : format_, differences, first, second);
  }
  std::size_t controlsReplaced() const override { return replaced_; }

 private:
  Format format_;
  const ScoringKey& key_;
  FormatSettings settings_;
  std::size_t replaced_ = 0;
};

}  // namespace

std::unique_ptr<ScoreWriter> makeWriter(Format format, const ScoringKey& key, const FormatSettings& settings) {
  return std::make_unique<FormatWriter>(format, key, settings);
}

}  // namespace batch
