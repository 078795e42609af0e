#pragma once
// The charts of the HTML report, as SVG: the profile of one subject's means,
// its T-scores, and the progress of one subject over administrations (a line
// per scale, and the profiles overlaid). Every text label is laid out so that
// no two overlap and none leaves the chart, whatever the values.

#include <string>

#include "batch/compare.h"
#include "batch/scores.h"

namespace batch {

/// The profile chart: the nine subscales side by side in key order, the mean
/// on a 0 to 4 axis; a subscale without a mean is a gap marked "no answers".
std::string profileChart(const SubjectScores& scores, const ScoringKey& key);

/// The chart of the T-scores on a 20 to 80 axis, with bands at 60 to 70 and above 70.
std::string tScoreChart(const SubjectScores& scores, const ScoringKey& key);

/// A line per subscale and one for the GSI across the administrations, each
/// named at its end.
std::string progressChart(const Progress& progress);

/// The profile of each administration overlaid, each with its GSI as a level
/// line; with a cut-off, each subscale's c as a short line at its column.
std::string overlayChart(const Progress& progress);

}  // namespace batch
