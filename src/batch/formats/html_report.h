#pragma once
// The HTML report: one self-contained HTML5 file (inline styles and SVG, no
// script, font, image or other file) with a section per subject: the profile
// chart, the scores and, with norms, the chart of the T-scores. Printed, each
// subject takes a page of its own, A4 or US Letter.

#include <string>
#include <string_view>
#include <vector>

#include "batch/formats/score_formats.h"
#include "batch/results/scores.h"

namespace batch {

struct Progress;

/// The rules that turn a table of class "reflow" into a card per row on a narrow screen.
inline constexpr std::string_view REFLOW_TABLE_STYLE =
    "table.reflow,table.reflow tbody,table.reflow tr,table.reflow th,table.reflow td{display:block;text-align:left}\n"
    "table.reflow thead{display:none}\n"
    "table.reflow tr{border:1px solid #000;margin:0 0 .4em 0;padding:.2em .4em}\n"
    "table.reflow th,table.reflow td{border:none;padding:.05em 0;overflow-wrap:anywhere}\n"
    "table.reflow td[data-label]::before{content:attr(data-label) \": \";font-weight:bold}\n"
    "table.reflow td[data-label]{display:inline-block;margin:0 1em 0 0}\n"
    "table.reflow td:empty{display:none}\n";

/// The document's start: its head and style.
std::string htmlBegin(const ScoringKey& key, const FormatSettings& settings);
/// One subject's section.
std::string htmlSubject(const SubjectScores& scores, const ScoringKey& key, const FormatSettings& settings);
/// The document's end.
std::string htmlEnd(const FormatSettings& settings);
/// The report's date, ISO (YYYY-MM-DD), local time: today, or the date of
/// SOURCE_DATE_EPOCH when that is set (a report made again reads the same).
std::string reportDate();
/// A whole document of comparisons of administrations, a section per subject.
std::string htmlProgress(const std::vector<Progress>& all, const FormatSettings& settings);

}  // namespace batch
