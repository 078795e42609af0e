#pragma once
// The HTML report: one self-contained HTML5 file (inline styles and SVG, no
// script, font, image or other file) with a section per subject: the profile
// chart, the scores and, with norms, the chart of the T-scores. Printed, each
// subject takes a page of its own, A4 or US Letter.

#include <string>
#include <vector>

#include "batch/score_formats.h"
#include "batch/scores.h"

namespace batch {

struct Progress;

/// The document's start: its head and style.
std::string htmlBegin(const ScoringKey& key, const FormatSettings& settings);
/// One subject's section.
std::string htmlSubject(const SubjectScores& scores, const ScoringKey& key, const FormatSettings& settings);
/// The document's end.
std::string htmlEnd(const FormatSettings& settings);
/// A whole document of comparisons of administrations, a section per subject.
std::string htmlProgress(const std::vector<Progress>& all, const FormatSettings& settings);

/// The profile chart: the nine subscales side by side in key order, the mean
/// on a 0 to 4 axis; a subscale without a mean is a gap marked "no answers".
std::string profileChart(const SubjectScores& scores, const ScoringKey& key);

/// The chart of the T-scores on a 20 to 80 axis, with bands at 60 to 70 and above 70.
std::string tScoreChart(const SubjectScores& scores, const ScoringKey& key);

}  // namespace batch
