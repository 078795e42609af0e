/*
 * Builds the HTML report as strings: a page head with its style sheet, a section for each subject
 * or each comparison of administrations, and a foot. For scores the caller joins the parts in the
 * order htmlBegin, htmlSubject for each subject, htmlEnd; htmlProgress returns a whole page and
 * reuses the same head and foot. Subjects, sources, labels and kept texts go through htmlText
 * before they enter the markup, while the charts come as finished markup from the chart functions.
 * The settings decide which columns and blocks appear, and a missing score is shown in words or as
 * "n/a", not as a number.
 */
#include "batch/html_report.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "batch/charts.h"
#include "batch/compare.h"
#include "batch/text.h"

namespace batch {

namespace {

// An absent value becomes "n/a", so it cannot be mistaken for a score of 0.
std::string optionalFixed(std::optional<float> value, int decimals) {
  return value ? fixedNumber(*value, decimals) : "n/a";
}

// Embedded in the page head, so the report needs no second file for its looks. The series differ
// by dash pattern and not by colour, which keeps them apart in a black and white print. In print
// each section ends its page except the last of its kind, which would otherwise leave a blank
// sheet. Class names here must stay the same as those in the markup, or the rule silently stops
// applying.
const char* STYLE = R"(
body{font-family:"DejaVu Sans",Arial,Helvetica,sans-serif;color:#000;background:#fff;margin:1.5em;line-height:1.3}
section.subject,section.progress{max-width:180mm;margin:0 auto 3em auto}
h1{font-size:1.3em;margin:0 0 .2em 0}
p{margin:.3em 0}
.source{font-size:.85em}
figure{margin:.6em 0;break-inside:avoid;page-break-inside:avoid}
figcaption{font-size:.8em}
svg{display:block;width:100%;height:auto}
svg text{font-family:"DejaVu Sans",Arial,Helvetica,sans-serif;fill:#000}
svg .grid{stroke:#999;stroke-width:.7}
svg .frame{fill:none;stroke:#000;stroke-width:1}
svg .profile-line{fill:none;stroke:#000;stroke-width:2}
svg .mark{fill:#000;stroke:#000}
svg .gap{font-style:italic}
svg .band-high{fill:#e4e4e4}
svg .band-top{fill:#c8c8c8}
svg .series-0{stroke-dasharray:none}
svg .series-1{stroke-dasharray:8 4}
svg .series-2{stroke-dasharray:2 3}
svg .series-3{stroke-dasharray:10 3 2 3}
svg .series-4{stroke-dasharray:14 4}
svg .series-line{fill:none;stroke:#000;stroke-width:1.6}
svg .gsi-line{fill:none;stroke:#000;stroke-width:3.2}
svg .gsi-level{stroke-width:.9}
svg .cutoff{stroke:#000;stroke-width:3;stroke-dasharray:1.5 2}
svg .leader{fill:none;stroke:#777;stroke-width:.6}
.t{font-size:.8em}
table{border-collapse:collapse;font-size:.85em;break-inside:avoid;page-break-inside:avoid}
table.progress{width:100%}
table.progress th.label{overflow-wrap:anywhere}
th,td{border:1px solid #000;padding:.15em .5em;text-align:right}
th.name,td.name{text-align:left}
.indices{font-weight:bold}
.item15-endorsed{border:2px solid #000;padding:.3em .5em;font-weight:bold;display:inline-block}
.case-marked{border:2px dashed #000;padding:.3em .5em;font-weight:bold;display:inline-block}
.critical{border:2px solid #000;padding:.3em .5em;display:inline-block;margin-left:.5em}
table.answers{font-size:.7em;margin-top:.4em}
table.answers caption{text-align:left;font-size:1.1em}
table.answers td{text-align:left;padding:.05em .3em}
.answers .item{font-size:.85em}
@page{margin:12mm}
@media print{
body{margin:0;font-size:10pt}
svg{width:150mm}
figure{margin:.3em 0}
section.subject,section.progress{max-width:none;margin:0;break-after:page;page-break-after:always}
section.subject:last-of-type,section.progress:last-of-type{break-after:auto;page-break-after:auto}
}
)";

std::string scoreTable(const SubjectScores& s, const ScoringKey& key, const FormatSettings& settings) {
  std::string out = "<table class=\"scores\"><thead><tr><th class=\"name\">scale</th><th class=\"name\">name</th>"
                    "<th>n of k</th><th>total</th><th>mean</th>";
  // Each optional header cell needs its body cell under the same condition below, or the columns
  // shift.
  if (settings.withT) out += "<th>T</th>";
  out += "</tr></thead><tbody>";
  // One index serves the scores, the short names and the key's names, so all three must keep the
  // same scale order.
  for (int i = 0; i < SCALE_COUNT; ++i) {
    const ScaleScore& scale = s.scales[i];
    // A missing mean gives its reason: "no answers" when none of the scale's items was answered,
    // "too few answered" when some were.
    out += "<tr><th class=\"name\">" + std::string(SCALE_SHORT_NAMES[i]) + "</th><td class=\"name\">" +
           htmlText(key.names[i]) + "</td><td>" + std::to_string(scale.answered) + " of " +
           std::to_string(scale.items) + "</td><td>" + (scale.total ? shortestNumber(*scale.total) : "n/a") +
           "</td><td>" + (scale.mean ? fixedNumber(*scale.mean, 2) : scale.answered > 0 ? "too few answered" : "no answers") +
           "</td>";
    if (settings.withT) out += "<td>" + (scale.t ? fixedNumber(*scale.t, 1) : std::string("n/a")) + "</td>";
    out += "</tr>";
  }
  return out + "</tbody></table>";
}

// The critical items of the clinic's own list that the subject endorsed, each
// with its number and answer; with the list of item 15 alone, its own line says it all.
std::string criticalBox(const SubjectScores& s, const FormatSettings& settings) {
  // Only a list of exactly that one item matches. A longer list that contains it still gets the
  // box, so item 15 can then appear both here and in its own line.
  if (settings.criticalItems == std::vector<int>{SUICIDAL_THOUGHTS_ITEM}) return {};
  const std::vector<EndorsedItem> endorsed = endorsedItems(s, settings.criticalItems);
  if (endorsed.empty()) return {};
  std::string out = "<p class=\"critical\">Critical items endorsed:";
  // The first item follows the colon after a space and the others after a comma: "Critical items
  // endorsed: item 3: 2, item 15: 1".
  for (std::size_t i = 0; i < endorsed.size(); ++i)
    out += std::string(i ? ", " : " ") + "item " + std::to_string(endorsed[i].item) + ": " +
           shortestNumber(endorsed[i].value);
  return out + "</p>\n";
}

// The 90 answers, a row per subscale (and ADD) in key order: each item's number and answer.
std::string answersGrid(const SubjectScores& s, const ScoringKey& key) {
  std::string out = "<table class=\"answers\"><caption>The answers by subscale (item: answer; - unanswered)</caption><tbody>";
  for (int scale = 0; scale < SCALE_COUNT; ++scale) {
    out += "<tr><th class=\"name\">" + std::string(SCALE_SHORT_NAMES[scale]) + "</th>";
    // An unanswered item keeps its cell with "-", which sets it apart from an answer of 0. The
    // data-item attribute carries the item number apart from the visible text.
    for (int item : key.items[scale]) {
      const std::optional<float> answer = s.answer(item);
      out += "<td data-item=\"" + std::to_string(item) + "\"><span class=\"item\">" + std::to_string(item) +
             ":</span> " + (answer ? shortestNumber(*answer) : std::string("-")) + "</td>";
    }
    out += "</tr>";
  }
  return out + "</tbody></table>\n";
}

}  // namespace

// Leaves the body element open, so the page is complete only after htmlEnd. Neither parameter is
// read, which lets htmlProgress pass an empty key.
std::string htmlBegin(const ScoringKey&, const FormatSettings&) {
  return std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
                     "<title>SCL-90 scores</title>\n<style>") +
         STYLE + "</style>\n</head>\n<body>\n";
}

// Puts what needs attention first: the case mark, item 15 and the critical items stand above the
// charts and tables. The case and item 15 each have a second, plain line further down for the
// other outcomes.
std::string htmlSubject(const SubjectScores& s, const ScoringKey& key, const FormatSettings& settings) {
  std::string out = "<section class=\"subject\">\n<h1>Subject " + htmlText(s.subject) + "</h1>\n";
  out += "<p class=\"source\">Source: " + htmlText(s.source) + "</p>\n";
  if (!settings.keptNames.empty()) {
    out += "<p class=\"kept\">";
    // A subject with fewer kept values than names still shows each name, with nothing after the
    // colon.
    for (std::size_t i = 0; i < settings.keptNames.size(); ++i)
      out += std::string(i > 0 ? " &#160; " : "") + htmlText(settings.keptNames[i]) + ": " +
             (i < s.kept.size() ? htmlText(s.kept[i]) : "") ;
    out += "</p>\n";
  }
  // caseness has three states. Only a definite yes is marked here; no and undecided are told by
  // the plain line near the end, so with T-scores exactly one of the two appears. The two
  // conditions must stay opposites.
  if (settings.withT && s.caseness && *s.caseness) {
    out += "<p class=\"case-marked\">Case: the GSI or at least two subscales at T &#8805; " +
           htmlText(shortestNumber(settings.caseT)) + "</p>\n";
  }
  // An answer above 0 gets the box here; 0 or no answer gets the plain line below the indices.
  if (s.item15 && *s.item15 > 0) {
    out += "<p class=\"item15-endorsed\">Item 15 (thoughts of ending one's life) endorsed: " +
           shortestNumber(*s.item15) + "</p>\n";
  }
  out += criticalBox(s, settings);
  out += "<figure>" + profileChart(s, key) +
         "<figcaption>Profile: the mean of each subscale on the 0 to 4 answer scale.</figcaption></figure>\n";
  if (settings.withT) {
    // The norm group recorded with the subject goes before the one in the settings, which fills in
    // only when the subject's is empty.
    out += "<figure>" + tScoreChart(s, key) + "<figcaption>Linear T-scores against the norm group " +
           htmlText(s.normGroup.empty() ? settings.normGroup : s.normGroup) +
           " (50 is the group's mean, 10 its SD).</figcaption></figure>\n";
  }
  out += scoreTable(s, key, settings) + "\n";
  out += "<p class=\"indices\">GSI " + optionalFixed(s.gsi, 2);
  if (settings.withT) out += " (T " + optionalFixed(s.gsiT, 1) + ")";
  // PST is a whole number and is printed without decimals, unlike GSI and PSDI.
  out += " &#160; PST " + (s.pst ? std::to_string(*s.pst) : "n/a") + " &#160; PSDI " + optionalFixed(s.psdi, 2) + " &#160; answered " +
         std::to_string(s.answered) + " of 90</p>\n";
  // Says "0" or "unanswered" explicitly, so the lack of a box above is not left open to either
  // reading.
  if (!s.item15 || *s.item15 == 0)
    out += std::string("<p class=\"item15\">Item 15 (thoughts of ending one's life): ") +
           (s.item15 ? "0" : "unanswered") + "</p>\n";
  // Reached by false and by an absent value, which print "no" and "undecided".
  if (settings.withT && !(s.caseness && *s.caseness))
    out += std::string("<p class=\"case\">Case (the GSI or two subscales at T &#8805; ") +
           htmlText(shortestNumber(settings.caseT)) + "): " + (s.caseness ? "no" : "undecided") + "</p>\n";
  if (settings.withItems) out += answersGrid(s, key);
  return out + "</section>\n";
}

std::string htmlEnd(const FormatSettings&) { return "</body>\n</html>\n"; }

namespace {

// Labels and sources run in parallel, one of each per administration, with the first as the
// baseline. Sources are indexed by the number of labels, so there must be at least as many.
std::string progressSection(const Progress& p, const FormatSettings& settings) {
  std::string out;
  const int k = static_cast<int>(p.labels.size());
  out += "<section class=\"progress\">\n<h1>";
  // With a subject the heading reads "Subject 12: progress over 3 administrations", without one
  // "Progress over 3 administrations".
  out += p.subject.empty() ? std::string("Progress") : "Subject " + htmlText(p.subject) + ": progress";
  out += " over " + std::to_string(k) + " administrations</h1>\n<ol>";
  for (int i = 0; i < k; ++i) {
    out += "<li>" + htmlText(p.labels[i]) + (i == 0 ? " (baseline)" : "");
    // The source is added only where it differs from the label, so a label that is itself the
    // source is not printed twice.
    if (p.labels[i] != p.sources[i]) out += ": " + htmlText(p.sources[i]);
    out += "</li>";
  }
  out += "</ol>\n";
  out += "<figure>" + progressChart(p) + "<figcaption>Each subscale's mean and the GSI at each administration, " +
         "first to last.</figcaption></figure>\n";
  out += "<figure>" + overlayChart(p) + "<figcaption>The profiles of the administrations, overlaid, each with its GSI" +
         std::string(settings.withCutoff ? " and each subscale's cut-off c" : "") + ".</figcaption></figure>\n";

  // The table: the means (with norms their T below each), the change, and what it comes to.
  out += "<table class=\"scores progress\"><thead><tr><th class=\"name\">scale</th>";
  // One column per administration; each row below writes one cell per mean, so a row needs as many
  // means as there are labels to stay aligned.
  for (const std::string& label : p.labels) out += "<th class=\"label\">" + htmlText(label) + "</th>";
  out += "<th>change</th><th class=\"name\">direction</th>";
  // withT is asked twice so that the cut-off column stands between the RCI and the reliable
  // change. The body cells below repeat these conditions in the same order.
  if (settings.withT) out += "<th>RCI</th>";
  if (settings.withCutoff) out += "<th>c</th>";
  if (settings.withT) out += "<th class=\"name\">reliable change</th>";
  out += "</tr></thead><tbody>";
  for (int row = 0; row < COMPARE_ROWS; ++row) {
    const ScaleProgress& s = p.scales[row];
    // The PST row holds counts, so its means and its change are shown without decimals; the other
    // rows have two.
    const int decimals = row == PROGRESS_PST ? 0 : 2;
    out += "<tr><th class=\"name\">" + s.name + "</th>";
    for (std::size_t a = 0; a < s.means.size(); ++a) {
      out += "<td>" + optionalFixed(s.means[a], decimals);
      // The T values are indexed only when T-scores are wanted, and then there must be one entry,
      // possibly absent, for each mean.
      if (settings.withT && s.t[a]) out += "<br/><span class=\"t\">T " + fixedNumber(*s.t[a], 1) + "</span>";
      out += "</td>";
    }
    // A rise gets an explicit plus sign, a fall has the minus of the number itself, and no change
    // has no sign: 0.5 gives "+0.50", and 4 in the PST row gives "+4".
    out += "<td>" + (s.change ? (*s.change > 0 ? "+" : "") + fixedNumber(*s.change, decimals) : std::string("n/a")) +
           "</td><td class=\"name\">" + directionOf(s) + "</td>";
    if (settings.withT) out += "<td>" + (s.rci ? fixedNumber(*s.rci, 2) : std::string("n/a")) + "</td>";
    if (settings.withCutoff) out += "<td>" + (s.cutoff ? fixedNumber(s.cutoff->value, 2) : std::string("n/a")) + "</td>";
    // An absent category prints "n/a", so a change that was not classified is not read as "no
    // change".
    if (settings.withT) out += "<td class=\"name\">" + (s.category ? categoryWords(*s.category) : std::string("n/a")) + "</td>";
    out += "</tr>";
  }
  out += "</tbody></table>\n</section>\n";
  return out;
}

}  // namespace

// An empty key is enough because the page head does not use it. An empty list gives a valid page
// without sections.
std::string htmlProgress(const std::vector<Progress>& all, const FormatSettings& settings) {
  std::string out = htmlBegin(ScoringKey{}, settings);
  for (const Progress& p : all) out += progressSection(p, settings);
  return out + htmlEnd(settings);
}

}  // namespace batch
