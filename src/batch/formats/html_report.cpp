/*
 * Turns finished scores into one HTML page, with style sheet and charts inline, laid out for wide
 * screens, phones and paper. For single subjects the pieces are joined in the order htmlBegin,
 * htmlSubject for each person, htmlEnd; htmlProgress returns a whole page by itself. A section is
 * divided into sheets that print as pages, so its page count is settled before the first sheet is
 * written and must match the sheets that follow. Scores arrive as optionals, and a missing one is
 * put into words or a dash instead of appearing as zero. The functions share only the constant
 * style sheet, whose class names must agree with the markup they write.
 */
#include "batch/formats/html_report.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

#include "batch/formats/chart_layout.h"
#include "batch/formats/charts.h"
#include "batch/results/compare.h"
#include "batch/common/text.h"

namespace batch {

namespace {

// Keeps a score that could not be computed apart from a true zero: an empty value gives "n/a",
// while 0 with two decimals is formatted as a number.
std::string optionalFixed(std::optional<float> value, int decimals) {
  return value ? fixedNumber(*value, decimals) : "n/a";
}

// The literal is split in the middle of the narrow-screen media block: REFLOW_TABLE_STYLE is
// spliced in there, and the brace that closes the block is in the second half, so the halves must
// stay in this order. The series are told apart by dash patterns, not colours, and so survive
// black and white printing. In print each sheet forces a page break except the last sheet of the
// last section, which would otherwise be followed by a blank page.
const std::string STYLE = R"(
*{box-sizing:border-box}
body{font-family:"DejaVu Sans",Arial,Helvetica,sans-serif;color:#000;background:#fff;margin:1.5em;line-height:1.3}
section.subject,section.progress{max-width:180mm;margin:0 auto 3em auto}
.page-head{display:none}
h1{font-size:1.4em;margin:0 0 .1em 0}
h2{font-size:1.15em;margin:0 0 .2em 0}
h3{font-size:1em;margin:.6em 0 .2em 0}
p{margin:.3em 0}
.source,.dates{font-size:.85em}
figure{margin:.6em 0;break-inside:avoid;page-break-inside:avoid;max-width:36em}
figcaption{font-size:.8em}
.panels{display:grid;grid-template-columns:repeat(auto-fill,minmax(170px,1fr));gap:.4em .8em}
.panels+figcaption{margin-top:.3em}
figure.multiples{max-width:none}
svg{display:block;width:100%;height:auto}
svg text{font-family:"DejaVu Sans",Arial,Helvetica,sans-serif;fill:#000}
svg .grid{stroke:#bbb;stroke-width:.7}
svg .frame{fill:none;stroke:#000;stroke-width:1}
svg .tick-mark{stroke:#000;stroke-width:1}
svg .profile-line{fill:none;stroke:#000;stroke-width:2}
svg .mark{fill:#000;stroke:#000}
svg .gap{font-style:italic}
svg .panel-title{font-weight:bold}
svg .band-high{fill:#e4e4e4}
svg .band-top{fill:#c8c8c8}
svg .patch{stroke:#000;stroke-width:.6}
svg .case-line{stroke:#000;stroke-width:1.6;stroke-dasharray:7 4}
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
table.scores{max-width:100%}
table.progress{width:100%}
th,td{border:1px solid #000;padding:.15em .5em;text-align:right}
th.name,td.name{text-align:left}
th.label,h2,li,.dates,.kept,.critical{overflow-wrap:anywhere}
.indices{font-weight:bold}
.case-marked,.critical{border:2px solid #000;padding:.3em .5em;font-weight:bold;display:inline-block;margin:.2em .5em .2em 0}
.case-marked{border-style:dashed}
table.answers{font-size:.7em;margin-top:.4em}
table.answers caption{text-align:left;font-size:1.1em}
table.answers td{text-align:left;padding:.05em .3em}
.answers .item{font-size:.85em}
.keep{break-inside:avoid;page-break-inside:avoid}
@page{margin:12mm}
@media screen and (max-width:40em){
body{margin:.5em}
table.scores:not(.reflow){font-size:.75em}
table.scores:not(.reflow) th,table.scores:not(.reflow) td{padding:.1em .25em}
table.scores:not(.reflow) td:not(.name){white-space:nowrap}
)" + std::string(REFLOW_TABLE_STYLE) + R"(table.reflow .t{font-size:1em}
table.reflow br{display:none}
table.answers,table.answers tbody{display:block}
table.answers tr{display:flex;flex-wrap:wrap;gap:0 .2em;margin-bottom:.3em}
table.answers th,table.answers td{border:1px solid #000}
}
@media print{
body{margin:0;font-size:9.5pt}
.page-head{display:flex;justify-content:space-between;gap:1em;font-size:8pt;border-bottom:1px solid #000;margin:0 0 2.5mm 0;padding-bottom:.5mm}
.sheet{break-after:page;page-break-after:always}
section.subject:last-of-type .sheet:last-child,section.progress:last-of-type .sheet:last-child{break-after:auto;page-break-after:auto}
section.subject,section.progress{max-width:none;margin:0}
.charts{display:grid;grid-template-columns:1fr 1fr;gap:0 5mm;align-items:start}
.charts figure{max-width:none}
figure{margin:.2em 0;max-width:120mm}
figure.overlay{max-width:150mm}
.panels{grid-template-columns:repeat(4,1fr);gap:1mm 4mm}
figure.multiples{max-width:none}
table.answers{font-size:.9em;margin-top:2mm}
table.answers td{padding:.2em .35em}
}
)";

// One row per scale in the order of the scores. The T column depends on withT both in the heading
// and in the rows; the two tests must stay alike or the cells shift against their headings. A
// missing mean is explained by the number answered: with 3 answers it reads "too few answered",
// with 0 it reads "no answers".
std::string scoreTable(const SubjectScores& s, const ScoringKey& key, const FormatSettings& settings) {
  std::string out = "<table class=\"scores\"><thead><tr><th class=\"name\">scale</th><th class=\"name\">name</th>"
                    "<th>n of k</th><th>total</th><th>mean</th>";
  if (settings.withT) out += "<th>T</th>";
  out += "</tr></thead><tbody>";
  for (int i = 0; i < SCALE_COUNT; ++i) {
    const ScaleScore& scale = s.scales[i];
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

// The endorsed critical items in one list, in item order: the clinic's own
// list (--critical) and item 15 always, each with its number and answer,
// item 15 with what it asks about.
std::string criticalBox(const SubjectScores& s, const FormatSettings& settings) {
  // A copy, so that adding an item leaves the caller's settings as they were. Item 15 is appended
  // only when absent and then sorted into place: a list of 3 and 40 becomes 3, 15, 40, and a list
  // that has it already does not name it twice.
  std::vector<int> items = settings.criticalItems;
  if (std::find(items.begin(), items.end(), SUICIDAL_THOUGHTS_ITEM) == items.end()) {
    items.push_back(SUICIDAL_THOUGHTS_ITEM);
    std::sort(items.begin(), items.end());
  }
  const std::vector<EndorsedItem> endorsed = endorsedItems(s, items);
  // With nothing endorsed there is no box at all, not an empty one; the caller can append the
  // result without a test.
  if (endorsed.empty()) return {};
  const bool item15 = std::any_of(endorsed.begin(), endorsed.end(),
                                  [](const EndorsedItem& e) { return e.item == SUICIDAL_THOUGHTS_ITEM; });
  // The extra class marks the paragraph when item 15 is among the endorsed items, whichever others
  // are listed with it.
  std::string out = std::string("<p class=\"critical") + (item15 ? " item15-endorsed" : "") +
                    "\">Critical items endorsed:";
  for (std::size_t i = 0; i < endorsed.size(); ++i) {
    out += std::string(i ? ", " : " ") + "item " + std::to_string(endorsed[i].item);
    if (endorsed[i].item == SUICIDAL_THOUGHTS_ITEM) out += " (suicidal ideation)";
    out += ": " + shortestNumber(endorsed[i].value);
  }
  return out + "</p>\n";
}

// The 90 answers, a row per subscale (and ADD) in key order: each item's number and answer.
std::string answersGrid(const SubjectScores& s, const ScoringKey& key) {
  std::string out = "<table class=\"answers\"><caption>The answers by subscale (item: answer; - unanswered)</caption><tbody>";
  for (int scale = 0; scale < SCALE_COUNT; ++scale) {
    out += "<tr><th class=\"name\">" + std::string(SCALE_SHORT_NAMES[scale]) + "</th>";
    // The key decides which items stand in a row and in what order, so rows may differ in length.
    // An unanswered item keeps its cell and shows a dash, which separates it from an answer of 0.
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

// Both parameters are unused: the head is the same for any key and settings, which is why
// htmlProgress can pass an empty ScoringKey. The body element stays open until htmlEnd closes it.
std::string htmlBegin(const ScoringKey&, const FormatSettings&) {
  return std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
                     "<title>SCL-90 report</title>\n<style>") +
         STYLE + "</style>\n</head>\n<body>\n";
}

std::string reportDate() {
  // SOURCE_DATE_EPOCH, when set, gives the date of a reproducible build of the report.
  std::time_t now = std::time(nullptr);
  // The variable counts only if the whole text is a number of seconds that is not negative: 86400
  // gives 1970-01-02 in UTC, while "12x" or "-5" leaves the current time in place. An empty
  // variable is treated as unset, since strtoll would read it as 0 and date the report to 1970.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (*end == '\0' && seconds >= 0) now = static_cast<std::time_t>(seconds);
  }
  std::tm local{};
  // The day is that of the machine's local time zone. If the time cannot be broken down, the
  // result is empty and the callers leave the report date out.
  if (localtime_r(&now, &local) == nullptr) return "";
  char text[16];
  // The ten characters of a date and the terminator fit in the 16 bytes; strftime returns 0 when a
  // text does not fit, and that too becomes an empty date.
  return std::strftime(text, sizeof text, "%Y-%m-%d", &local) ? text : "";
}

namespace {

// The line at the top of every printed page: the instrument, the patient and
// the page of the patient's report.
std::string pageHead(const std::string& what, const std::string& subject, int page, int pages) {
  // The texts go into the markup unchanged, so the caller must pass them already escaped. The line
  // is hidden on screen and shown only in print; the page numbers are the caller's own count of
  // sheets.
  return "<p class=\"page-head\"><span>SCL-90 " + what + "</span><span>" + subject + "</span><span>page " +
         std::to_string(page) + " of " + std::to_string(pages) + "</span></p>\n";
}

// Takes raw texts and escapes them itself, unlike pageHead. The report date needs no escaping, as
// it is made of digits and hyphens.
std::string datesLine(const std::string& administered, const std::string& source) {
  const std::string today = reportDate();
  std::string out = "<p class=\"dates\">Administered: " + (administered.empty() ? "date not known" : htmlText(administered));
  if (!today.empty()) out += " &#160; Report: " + today;
  return out + " &#160; Source: " + htmlText(source) + "</p>\n";
}

}  // namespace

std::string htmlSubject(const SubjectScores& s, const ScoringKey& key, const FormatSettings& settings) {
  // Must agree with the test near the end that writes the answers sheet, or the printed heading
  // would announce a page that does not exist.
  const int pages = settings.withItems ? 2 : 1;
  // Escaped once here, then used as it is in the page heads and the heading; escaping it again
  // would show entities as text.
  const std::string who = "Subject " + htmlText(s.subject);
  std::string out = "<section class=\"subject\">\n<div class=\"sheet\">\n" + pageHead("profile", who, 1, pages);
  out += "<h1>SCL-90 profile</h1>\n<h2>" + who + "</h2>\n" + datesLine(s.date, s.source);
  if (!settings.keptNames.empty()) {
    out += "<p class=\"kept\">";
    // Names and values are paired by position. A subject with fewer kept values than names still
    // shows each name, with nothing after the colon.
    for (std::size_t i = 0; i < settings.keptNames.size(); ++i)
      out += std::string(i > 0 ? " &#160; " : "") + htmlText(settings.keptNames[i]) + ": " +
             (i < s.kept.size() ? htmlText(s.kept[i]) : "") ;
    out += "</p>\n";
  }
  // Caseness has three states. True gives this box near the top; false and not known are reported
  // below the scores as "no" and "undecided", so exactly one of the two places speaks whenever
  // T-scores are on.
  if (settings.withT && s.caseness && *s.caseness) {
    out += "<p class=\"case-marked\">Case: the GSI or at least two subscales at T &#8805; " +
           htmlText(shortestNumber(settings.caseT)) + "</p>\n";
  }
  out += criticalBox(s, settings);
  out += "<div class=\"charts\"><figure>" + profileChart(s, key) +
         "<figcaption>Profile: the mean of each subscale on the 0 to 4 answer scale.</figcaption></figure>\n";
  if (settings.withT) {
    // The norm group recorded with the scores takes precedence over the one in the settings, so
    // the caption names the group these T-scores carry.
    out += "<figure>" + tScoreChart(s, key, settings.caseT) + "<figcaption>Linear T-scores against the norm group " +
           htmlText(s.normGroup.empty() ? settings.normGroup : s.normGroup) +
           " (50 is the group's mean, 10 its SD).</figcaption></figure>\n";
  }
  // The table and the indices share one block that print does not break, which holds the scores
  // and their summary on the same page where they fit. The block is closed after the case line.
  out += "</div>\n<div class=\"keep\">" + scoreTable(s, key, settings) + "\n";
  out += "<p class=\"indices\">GSI " + optionalFixed(s.gsi, 2);
  if (settings.withT) out += " (T " + optionalFixed(s.gsiT, 1) + ")";
  out += " &#160; PST " + (s.pst ? std::to_string(*s.pst) : "n/a") + " &#160; PSDI " + optionalFixed(s.psdi, 2) + " &#160; answered " +
         std::to_string(s.answered) + " of 90</p>\n";
  // An item 15 of 0 or without an answer is stated here in words; other values are left to
  // criticalBox above. The sheet thus tells a "0" from an item that was skipped.
  if (!s.item15 || *s.item15 == 0)
    out += std::string("<p class=\"item15\">Item 15 (suicidal ideation): ") +
           (s.item15 ? "0" : "unanswered") + "</p>\n";
  if (settings.withT && !(s.caseness && *s.caseness))
    out += std::string("<p class=\"case\">Case (the GSI or two subscales at T &#8805; ") +
           htmlText(shortestNumber(settings.caseT)) + "): " + (s.caseness ? "no" : "undecided") + "</p>\n";
  out += "</div>\n</div>\n";
  if (settings.withItems)
    out += "<div class=\"sheet\">\n" + pageHead("profile", who, 2, pages) + answersGrid(s, key) + "</div>\n";
  return out + "</section>\n";
}

std::string htmlEnd(const FormatSettings&) { return "</body>\n</html>\n"; }

namespace {

// The progress table: the means (with norms their T below each), the change, and what it comes to.
std::string progressTable(const Progress& p, const FormatSettings& settings) {
  // The columns are headed by the labels, or by the administrations' numbers
  // (as in the list above the charts) when a label is long: a heading of many
  // lines would push the table off its page. A card on a phone names its values by the labels.
  std::vector<std::string> headers;
  // One wide label switches all the columns to numbers, so headings of the two kinds are not
  // mixed. The labels are kept in headers all the same, because each cell carries its label for
  // the narrow layout.
  bool numbered = false;
  for (const std::string& label : p.labels) {
    headers.push_back(htmlText(label));
    numbered = numbered || textWidth(label, 1) > 7;  // wider than "2026-01-05"
  }
  std::string out = "<table class=\"scores progress reflow\"><thead><tr><th class=\"name\">scale</th>";
  for (std::size_t a = 0; a < headers.size(); ++a)
    out += "<th class=\"label\">" + (numbered ? std::to_string(a + 1) : headers[a]) + "</th>";
  out += "<th>change</th><th class=\"name\">direction</th>";
  if (settings.withT) out += "<th>RCI</th>";
  if (settings.withCutoff) out += "<th>c</th>";
  if (settings.withT) out += "<th class=\"name\">reliable change</th>";
  out += "</tr></thead><tbody>";
  for (int row = 0; row < COMPARE_ROWS; ++row) {
    const ScaleProgress& s = p.scales[row];
    // PST is shown without decimals, the means and other indices with two; the same choice applies
    // to the change in that row.
    const int decimals = row == PROGRESS_PST ? 0 : 2;
    out += "<tr><th class=\"name\">" + s.name + "</th>";
    // Means, T-scores and labels are read by the same index, so a row's t must be as long as its
    // means when withT is set, and there must be a label for each mean. A missing mean still gets
    // its cell, which keeps later administrations under their own headings.
    for (std::size_t a = 0; a < s.means.size(); ++a) {
      out += "<td data-label=\"" + headers[a] + "\">" + optionalFixed(s.means[a], decimals);
      if (settings.withT && s.t[a]) out += "<br/> <span class=\"t\">(T " + fixedNumber(*s.t[a], 1) + ")</span>";
      out += "</td>";
    }
    // Only a rise needs its sign added, as a fall brings its own minus: 0.5 is shown as +0.50 and
    // -0.5 as -0.50. No change has no sign.
    out += "<td data-label=\"change\">" +
           (s.change ? (*s.change > 0 ? "+" : "") + fixedNumber(*s.change, decimals) : std::string("n/a")) +
           "</td><td class=\"name\" data-label=\"direction\">" + directionOf(s) + "</td>";
    // The optional cells follow the order of the headings: RCI, c, reliable change. The cut-off
    // has its own setting, so c can appear without the other two.
    if (settings.withT) out += "<td data-label=\"RCI\">" + (s.rci ? fixedNumber(*s.rci, 2) : std::string("n/a")) + "</td>";
    if (settings.withCutoff)
      out += "<td data-label=\"c\">" + (s.cutoff ? fixedNumber(s.cutoff->value, 2) : std::string("n/a")) + "</td>";
    if (settings.withT)
      out += "<td class=\"name\" data-label=\"reliable change\">" +
             (s.category ? categoryWords(*s.category) : std::string("n/a")) + "</td>";
    out += "</tr>";
  }
  return out + "</tbody></table>\n";
}

// Who a comparison is of: the subject of a long table; for files, the name
// their file names begin with (P002-intake, P002-week6: P002), else the files.
std::string progressSubject(const Progress& p) {
  if (!p.subject.empty()) return "Subject " + htmlText(p.subject);
  // The longest start of every name that a separator ends in each of them.
  const std::string& first = p.subjects.empty() ? p.subject : p.subjects.front();
  std::string common;
  // Tries the longest start first and stops at the first that fits, so the name found is as long
  // as possible. For P002-intake and P002-week6 the start of five characters fails, as no
  // separator follows it, and four gives P002. The separators may differ from name to name. With
  // no names, first is the empty subject and the loop does not run.
  for (std::size_t n = first.size(); n > 0 && common.empty(); --n) {
    const bool ends = std::all_of(p.subjects.begin(), p.subjects.end(), [&](const std::string& name) {
      return name.size() > n && name.compare(0, n, first, 0, n) == 0 &&
             std::string_view(" -_.").find(name[n]) != std::string_view::npos;
    });
    if (ends) common = first.substr(0, n);
  }
  while (!common.empty() && std::string_view(" -_.").find(common.back()) != std::string_view::npos) common.pop_back();
  // Separators left at the end have been cut off by now: "P002 - a" and "P002 - b" share "P002 -",
  // which becomes "P002". If nothing remains, the names are listed instead.
  if (!common.empty()) return "Subject " + htmlText(common);
  std::string files;
  for (const std::string& name : p.subjects) files += (files.empty() ? "" : ", ") + name;
  return "Files " + htmlText(files);
}

// Labels, sources and dates are read by the same index up to the number of labels, so each needs
// an entry for every administration, even if empty.
std::string progressSection(const Progress& p, const FormatSettings& settings) {
  const int k = static_cast<int>(p.labels.size());
  const std::string who = progressSubject(p);
  // Two printed pages up to five administrations; with more, the table takes a third.
  const int pages = k > 5 ? 3 : 2;
  std::string out = "<section class=\"progress\">\n<div class=\"sheet\">\n" + pageHead("progress", who, 1, pages);
  out += "<h1>SCL-90 progress</h1>\n<h2>";
  out += who + ": progress over " + std::to_string(k) + " administrations</h2>\n";
  // The administrations' dates: their labels when these are dates, else their files' dates.
  const std::vector<std::string> dates = administrationDates(p);
  // These are the first and last known dates in the order of administration, not the earliest and
  // latest. Unknown dates are passed over: with only the second of three known, both hold that
  // date and it is printed once, not as a range.
  std::string first, last;
  for (int i = 0; i < k; ++i) {
    const std::string& date = dates[i];
    if (!date.empty() && first.empty()) first = date;
    if (!date.empty()) last = date;
  }
  const std::string today = reportDate();
  out += "<p class=\"dates\">Administered: " +
         (first.empty() ? std::string("dates not known") : first == last ? first : first + " to " + last);
  if (!today.empty()) out += " &#160; Report: " + today;
  out += "</p>\n<ol class=\"administrations\">";
  for (int i = 0; i < k; ++i) {
    out += "<li>" + htmlText(p.labels[i]) + (i == 0 ? " (baseline)" : "");
    // The date and the source are added only where they say something the label does not; a label
    // that is itself the date is not repeated.
    if (!dates[i].empty() && dates[i] != p.labels[i]) out += ", " + htmlText(dates[i]);
    if (p.labels[i] != p.sources[i]) out += ": " + htmlText(p.sources[i]);
    out += "</li>";
  }
  out += "</ol>\n";
  // The caption asks placedByDate, so that its words agree with how the chart spaces the
  // administrations.
  out += "<figure class=\"multiples\">" + progressChart(p) + "<figcaption>Each subscale's mean and the GSI at each " +
         "administration (numbered as in the list above), all on the 0 to 4 answer scale; the heading of each panel " +
         "gives the first and the last mean; the administrations stand " +
         (placedByDate(p) ? "by their dates." : "evenly, in order.") + "</figcaption></figure>\n</div>\n";
  out += "<div class=\"sheet\">\n" + pageHead("progress", who, 2, pages);
  out += "<figure class=\"overlay\">" + overlayChart(p) +
         "<figcaption>The profiles of the administrations, overlaid, each with its GSI" +
         std::string(settings.withCutoff ? " and each subscale's cut-off c" : "") + ".</figcaption></figure>\n";
  // With six or more administrations the table moves to a sheet of its own; with five or fewer it
  // follows the overlay on the second sheet. Either way one sheet is open here, and the end of the
  // function closes it.
  if (pages == 3) out += "</div>\n<div class=\"sheet\">\n" + pageHead("progress", who, 3, pages);
  out += "<div class=\"keep\"><h3>The scores at each administration</h3>\n" + progressTable(p, settings) + "</div>\n";
  return out + "</div>\n</section>\n";
}

}  // namespace

// An empty list still gives a complete page, with nothing in its body.
std::string htmlProgress(const std::vector<Progress>& all, const FormatSettings& settings) {
  std::string out = htmlBegin(ScoringKey{}, settings);
  for (const Progress& p : all) out += progressSection(p, settings);
  return out + htmlEnd(settings);
}

}  // namespace batch
