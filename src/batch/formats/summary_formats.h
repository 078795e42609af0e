#pragma once
// The summary of a sample in each output format: one row per scale and index
// (scale,n,mean,sd,min,max,alpha); the HTML page adds a histogram per row.

#include <string>
#include <vector>

#include "batch/results/sample_statistics.h"

namespace batch {

/// The full name of a summary row: the key's names, then the three indices'.
std::string summaryRowTitle(int row, const ScoringKey& key);

/// The whole summary as CSV (CR LF), JSON Lines (an object per row), the
/// table for people (aligned, two decimals) and an HTML page of its own.
std::string csvSummary(const std::vector<SummaryLine>& lines);
std::string jsonSummary(const std::vector<SummaryLine>& lines);
std::string tableSummary(const std::vector<SummaryLine>& lines, const ScoringKey& key);
std::string htmlSummary(const std::vector<SummaryLine>& lines, const ScoringKey& key);

/// The histogram of one row as inline SVG: a bar per bin, its count above it,
/// the bins' edges below; the labels stay apart and inside the chart.
std::string histogramChart(const SummaryLine& line, const std::string& title);

}  // namespace batch
