#pragma once
// A norms file built from a reference sample: for each group the mean and
// sample SD of the nine subscales, ADD and the GSI, with Cronbach's alpha as
// the reliability, in the form that the norms reader takes.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "batch/results/sample_statistics.h"

namespace batch {

/// The header row of a norms file, CR LF included.
std::string normsHeader();

/// One group's rows, or why the group has no usable norms.
struct GroupNorms {
  std::string rows;                ///< CSV rows, CR LF each; empty when error is set
  std::string error;               ///< a scale the reader needs has no mean or no SD above 0
  std::vector<std::string> notes;  ///< a row or a reliability left out, and why
};

/// The rows of one group from the summary of its sample. The numbers are the
/// shortest texts of the single-precision values that the reader takes.
GroupNorms groupNorms(std::string_view group, const std::vector<SummaryLine>& summary);

/// The samples of a norms file's groups, gathered subject by subject.
class GroupSamples {
 public:
  explicit GroupSamples(const ScoringKey& key) : key_(key) {}
  /// Adds a scored subject to its group's sample, a new group after the last.
  void add(const std::string& group, const SubjectScores& scores, const core::ScoreSheet& sheet);

  struct Group {
    std::string name;
    SampleStatistics sample;
  };
  /// The groups in the order of their first subject.
  const std::vector<Group>& groups() const { return groups_; }

 private:
  const ScoringKey& key_;
  std::vector<Group> groups_;
  std::unordered_map<std::string, std::size_t> index_;
};

/// A note on one group of a norms file.
struct GroupNote {
  std::string group;
  std::string text;
};

/// A whole norms file: the header and every group that has norms.
struct NormsFile {
  std::string text;
  std::vector<GroupNote> notes;   ///< a row or a reliability left out
  std::vector<GroupNote> errors;  ///< why a group has no norms; it is left out
};

/// The norms file of the groups' samples.
NormsFile normsFile(const GroupSamples& samples);

}  // namespace batch
