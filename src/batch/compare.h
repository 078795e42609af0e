#pragma once
// Progress of one subject over administrations: the mean of each subscale and
// the GSI at each administration (the first is the baseline), the change from
// the first to the last, its direction and, with norms, the reliable change index.

#include <optional>
#include <string>
#include <vector>

#include "batch/norms.h"
#include "batch/score_formats.h"
#include "batch/scores.h"

namespace batch {

/// The rows of a comparison: the nine subscales, then the GSI.
inline constexpr int COMPARE_ROWS = core::SUBSCALE_COUNT + 1;

/// One scale over the administrations.
struct ScaleProgress {
  std::string name;  ///< the short name, or GSI
  std::string fullName;
  std::vector<std::optional<float>> means;  ///< one per administration
  std::vector<std::optional<float>> t;      ///< with norms, one per administration
  std::optional<float> change;              ///< last - first, when both have a mean
  std::optional<float> rci;                 ///< with a reliability in the norms
};

/// A comparison of administrations in the order given.
struct Progress {
  std::vector<std::string> sources;
  std::vector<std::string> subjects;
  std::vector<ScaleProgress> scales;  ///< COMPARE_ROWS rows
};

/// Builds the comparison from the scores of each administration.
Progress compareAdministrations(const std::vector<SubjectScores>& administrations, const ScoringKey& key,
                                const std::optional<NormTable>& norms);

/// "up", "down", "same", or "" without a change.
std::string directionOf(const ScaleProgress& scale);

/// Whether the RCI is beyond +-1.96.
bool isReliable(const ScaleProgress& scale);

/// The comparison in a format (html through the html report).
std::string formatProgress(Format format, const Progress& progress, const FormatSettings& settings);

}  // namespace batch
