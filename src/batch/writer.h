#pragma once
// One writer per output format behind one interface: the scores of a stream
// of subjects (a text before the first, one per subject, a text after the
// last), a comparison of administrations and the differences of two entries,
// written to the run's output as they come.

#include <memory>
#include <string>
#include <vector>

#include "batch/compare.h"
#include "batch/output.h"
#include "batch/sample_statistics.h"
#include "batch/score_formats.h"
#include "batch/scores.h"
#include "batch/verify.h"

namespace batch {

/// Writes the output of one format to the run's output. A method that can
/// fail gives the error's text, empty when it did not.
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
  /// Whole comparisons of administrations: of one subject's files, or of each subject of a long table.
  virtual void progress(const std::vector<Progress>& all) = 0;
  /// The whole list of the items on which two entries differ.
  virtual void differences(const std::vector<ItemDifference>& differences, const std::string& firstSource,
                           const std::string& secondSource) = 0;
  /// The whole comparison of two tables of entries.
  virtual void tableComparison(const TableComparison& comparison, const std::string& firstSource,
                               const std::string& secondSource) = 0;
  /// The whole summary of a sample.
  virtual void summary(const std::vector<SummaryLine>& lines) = 0;
  /// How many control characters of text fields the format replaced so far.
  virtual std::size_t controlsReplaced() const { return 0; }
};

/// The writer of a format, writing to output.
std::unique_ptr<ScoreWriter> makeWriter(Format format, const ScoringKey& key, const FormatSettings& settings,
                                        BufferedOutput& output);

}  // namespace batch
