#pragma once
// Progress of one subject over administrations: the mean of each subscale,
// ADD, the GSI, PST and PSDI at each administration (the first is the
// baseline), the change from the first to the last, its direction and, with
// norms, the T-scores, the reliable change index and what the change comes to.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/results/clinical_change.h"
#include "batch/results/norms.h"
#include "batch/results/scores.h"

namespace batch {

/// The rows of a comparison: the nine subscales, ADD, the GSI, PST and PSDI.
inline constexpr int PROGRESS_ADD = core::SUBSCALE_COUNT;
inline constexpr int PROGRESS_GSI = PROGRESS_ADD + 1;
inline constexpr int PROGRESS_PST = PROGRESS_GSI + 1;
inline constexpr int PROGRESS_PSDI = PROGRESS_PST + 1;
inline constexpr int COMPARE_ROWS = PROGRESS_PSDI + 1;

/// One scale over the administrations.
struct ScaleProgress {
  std::string name;  ///< the short name, ADD, GSI, PST or PSDI
  std::string fullName;
  std::vector<std::optional<float>> means;  ///< one per administration (PST: the count)
  std::vector<std::optional<float>> t;      ///< with norms, one per administration
  std::optional<float> change;              ///< last - first, when both have a mean
  std::optional<float> rci;                 ///< with a reliability in the norms
  std::optional<Cutoff> cutoff;             ///< with a clinical and a normal group
  std::optional<ChangeCategory> category;   ///< with an RCI
};

/// A comparison of administrations in the order given.
struct Progress {
  std::string subject;  ///< the subject of a long table; empty for files
  std::vector<std::string> sources;
  std::vector<std::string> subjects;
  std::vector<std::string> labels;    ///< the administrations' names: given, or the file names
  std::vector<std::string> dates;     ///< the administrations' dates (YYYY-MM-DD), empty where not known
  bool labelsGiven = false;           ///< the labels were given (--labels, a table's order column)
  std::vector<ScaleProgress> scales;  ///< COMPARE_ROWS rows
};

/// The norms a comparison is read against: one group for the T-scores and the
/// RCI, or a clinical and a normal group for the cut-off (the RCI then with
/// the clinical group's SD and reliability).
struct ChangeNorms {
  std::optional<NormTable> norms;     ///< the T-scores (and the RCI without a clinical group)
  std::optional<NormTable> clinical;  ///< with normal: the cut-off
  std::optional<NormTable> normal;
};

/// Builds the comparison from the scores of each administration; labels empty: the file names.
Progress compareAdministrations(const std::vector<SubjectScores>& administrations, const ScoringKey& key,
                                const ChangeNorms& norms, const std::vector<std::string>& labels = {});

/// "up", "down", "same", or "" without a change.
std::string directionOf(const ScaleProgress& scale);

/// Whether the RCI is beyond +-1.96.
bool isReliable(const ScaleProgress& scale);

}  // namespace batch
