#pragma once
// One writer per output format behind one interface: the scores of a stream
// of subjects (a text before the first, one per subject, a text after the
// last), a comparison of administrations and the differences of two entries.

#include <memory>
#include <string>
#include <vector>

#include "batch/compare.h"
#include "batch/score_formats.h"
#include "batch/scores.h"
#include "batch/verify.h"

namespace batch {

/// Writes the output of one format; each call appends to out.
class ScoreWriter {
 public:
  virtual ~ScoreWriter() = default;
  /// The text before the first subject.
  virtual void begin(std::string& out) = 0;
  /// One subject's scores.
  virtual void subject(std::string& out, const SubjectScores& scores) = 0;
  /// The text after the last subject.
  virtual void end(std::string& out) = 0;
  /// A whole comparison of administrations.
  virtual void progress(std::string& out, const Progress& progress) = 0;
  /// The whole list of the items on which two entries differ.
  virtual void differences(std::string& out, const std::vector<ItemDifference>& differences,
                           const std::string& firstSource, const std::string& secondSource) = 0;
  /// How many control characters of text fields the format replaced so far.
  virtual std::size_t controlsReplaced() const { return 0; }
};

/// The writer of a format.
std::unique_ptr<ScoreWriter> makeWriter(Format format, const ScoringKey& key, const FormatSettings& settings);

}  // namespace batch
