#pragma once
// The comparisons of administrations (one of a subject's files, or one per
// subject of a long table) as CSV (a row per scale), JSON Lines (an object per
// scale) and the table for people; htmlProgress (html_report.h) gives the page.

#include <string>
#include <vector>

#include "batch/results/compare.h"
#include "batch/formats/score_formats.h"

namespace batch {

std::string csvProgress(const std::vector<Progress>& all, const FormatSettings& settings);
std::string jsonProgress(const std::vector<Progress>& all, const FormatSettings& settings);
std::string tableProgress(const std::vector<Progress>& all, const FormatSettings& settings);

}  // namespace batch
