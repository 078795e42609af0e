#pragma once
// The charts of the HTML report, as SVG: the profile of one subject's means,
// its T-scores, and the progress of one subject over administrations (a line
// per scale, and the profiles overlaid). Every text label is laid out so that
// no two overlap and none leaves the chart, whatever the values.

#include <string>
#include <vector>

#include "batch/results/compare.h"
#include "batch/results/scores.h"

namespace batch {

/// The profile chart: the nine subscales side by side in key order, the mean
/// on a 0 to 4 axis; a subscale without a mean is a gap marked "no answers".
std::string profileChart(const SubjectScores& scores, const ScoringKey& key);

/// The chart of the T-scores on an axis of 20 to 80 widened to the subject's
/// lowest and highest T, with bands at 60 to 70 and above 70 and the case
/// threshold drawn, each named in a legend.
std::string tScoreChart(const SubjectScores& scores, const ScoringKey& key, float caseT);

/// The progress at a glance: a panel per subscale and one for the GSI, each
/// on the same 0 to 4 axis, the administrations placed by their dates when
/// their labels are ISO dates (else evenly), in a grid that reflows.
std::string progressChart(const Progress& progress);

/// Each administration's date (YYYY-MM-DD): its label's when that is an ISO
/// date, else the one its scores carry; empty where not known.
std::vector<std::string> administrationDates(const Progress& progress);

/// Whether progressChart places the administrations by their dates.
bool placedByDate(const Progress& progress);

/// The profile of each administration overlaid, each with its GSI as a level
/// line; with a cut-off, each subscale's c as a short line at its column.
std::string overlayChart(const Progress& progress);

}  // namespace batch
