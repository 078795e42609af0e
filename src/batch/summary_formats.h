#pragma once
// The summary of a sample in each output format: one row per scale and index
// (scale,n,mean,sd,min,max,alpha); the HTML page adds a histogram per row.

#include <string>
#include <vector>

#include "batch/sample_statistics.h"
#include "batch/score_formats.h"

namespace batch {

/// The full name of a summary row: the key's names, then the three indices'.
std::string summaryRowTitle(int row, const ScoringKey& key);

/// The whole summary in a format: csv (CR LF), json (one object per row),
/// table (aligned, two decimals) or html (a page of its own).
std::string formatSummary(Format format, const std::vector<SummaryLine>& lines, const ScoringKey& key);

/// The histogram of one row as inline SVG: a bar per bin, its count above it,
/// the bins' edges below; the labels stay apart and inside the chart.
std::string histogramChart(const SummaryLine& line, const std::string& title);

}  // namespace batch
