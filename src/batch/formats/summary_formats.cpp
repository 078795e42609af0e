/*
 * Turns the finished statistics of a sample into CSV, JSON Lines, an aligned text table or a
 * complete HTML page. Each writer walks the same vector of lines in order and returns one string,
 * with no state kept between calls. In the table and the page a line's position decides its title
 * and whether its alpha is shown, so a line must stand at the index that the key's names and the
 * SUMMARY_ constants give it. The page calls histogramChart once per line and spreads the charts
 * over printed sheets.
 */
#include "batch/formats/summary_formats.h"

#include <algorithm>
#include <cmath>

#include "batch/formats/html_report.h"
#include "batch/common/text.h"

namespace batch {

namespace {

// The histogram's geometry, in SVG user units: room above the bars for their
// counts, and below for the bins' edges and the axis's name.
constexpr double WIDTH = 320, HEIGHT = 190;
// The labels of the outermost bin edges are centred on the two ends of the axis, so half of each
// hangs into the 14 units at the side. The 42 units below take the edge labels, 17 below the axis,
// and the axis name, 34 below it.
constexpr double LEFT = 14, RIGHT = 14, TOP = 22, BOTTOM = 42;
// This leaves a plot of 292 by 126 units with its baseline at y = 148.
constexpr double PLOT_WIDTH = WIDTH - LEFT - RIGHT, PLOT_HEIGHT = HEIGHT - TOP - BOTTOM;
// The texts' size: 10 px or more where a histogram is drawn 272 px wide (the grid's least).
constexpr double COUNT_FONT = 12;
// The advance of a digit, generously, as a share of the font size (DejaVu Sans: 0.64).
constexpr double DIGIT_WIDTH = 0.7;

// Rounds to hundredths before the shortest form is taken, so that coordinates stay brief: a bin
// width of 292 / 9 comes out as 32.44, not with all the digits of a float.
std::string num(double value) { return shortestNumber(static_cast<float>(std::round(value * 100) / 100)); }

// Used by the table and the page to leave the alpha of these two rows blank. The CSV and JSON
// writers pass on whatever alpha the line holds.
bool hasAlpha(int row) { return row != SUMMARY_PST && row != SUMMARY_PSDI; }

// The shared table rules are spliced into the narrow-screen query, and the brace that follows them
// closes it. The page heads are hidden on screen and shown in print, where each sheet but the last
// ends its page; without that exception a blank page could follow. The three print columns put the
// six histograms of the first sheet in two rows.
const std::string STYLE = R"(
*{box-sizing:border-box}
body{font-family:"DejaVu Sans",Arial,Helvetica,sans-serif;color:#000;background:#fff;margin:1.5em;line-height:1.3}
main{max-width:180mm;margin:0 auto}
.page-head{display:none}
h1{font-size:1.4em;margin:0 0 .1em 0}
h2{font-size:1.15em;margin:0 0 .2em 0}
.dates{font-size:.85em;margin:0 0 .6em 0}
table{border-collapse:collapse;font-size:.85em;margin-bottom:1em;break-inside:avoid;page-break-inside:avoid}
th,td{border:1px solid #000;padding:.15em .5em;text-align:right}
th.name,td.name{text-align:left}
.histograms{display:grid;grid-template-columns:repeat(auto-fill,minmax(272px,1fr));gap:.5em 1em;margin-bottom:.5em}
figure{margin:0;break-inside:avoid;page-break-inside:avoid}
figcaption{font-size:.8em}
svg{display:block;width:100%;height:auto}
svg text{font-size:12px;fill:#000}
svg .bar{fill:#fff;stroke:#000;stroke-width:1}
svg .axis{stroke:#000;stroke-width:1}
svg .empty{font-style:italic}
@page{margin:12mm}
@media screen and (max-width:40em){
body{margin:.5em}
)" + std::string(REFLOW_TABLE_STYLE) + R"(}
@media print{
body{margin:0;font-size:9.5pt}
main{max-width:none}
.page-head{display:flex;justify-content:space-between;gap:1em;font-size:8pt;border-bottom:1px solid #000;margin:0 0 2.5mm 0;padding-bottom:.5mm}
.sheet{break-after:page;page-break-after:always}
.sheet:last-child{break-after:auto;page-break-after:auto}
.histograms{grid-template-columns:repeat(3,1fr);gap:2mm 4mm}
}
)";

// The histograms on the first printed page, under the table; the others fill the second.
constexpr int FIRST_PAGE_HISTOGRAMS = 6;

// The total of two pages is fixed in the text, so it has to change along with the way htmlSummary
// divides its sheets.
std::string pageHead(long subjects, int page) {
  return "<p class=\"page-head\"><span>SCL-90 sample summary</span><span>" + std::to_string(subjects) + " subject" +
         (subjects == 1 ? "" : "s") + "</span><span>page " + std::to_string(page) + " of 2</span></p>\n";
}

}  // namespace

// The scale is written as it stands, without quoting, so it must hold no comma, quote or line
// break. With no lines the header row is still returned.
std::string csvSummary(const std::vector<SummaryLine>& lines) {
  std::string out = "scale,n,mean,sd,min,max,alpha\r\n";
  for (const SummaryLine& l : lines)
    out += l.scale + "," + std::to_string(l.n) + "," + csvNumberField(l.mean) + "," + csvNumberField(l.sd) + "," +
           csvNumberField(l.min) + "," + csvNumberField(l.max) + "," + csvNumberField(l.alpha) + "\r\n";
  return out;
}

// Every object ends in a line feed, the last one too, so that outputs can be joined end to end. No
// lines give an empty string.
std::string jsonSummary(const std::vector<SummaryLine>& lines) {
  std::string out;
  for (const SummaryLine& l : lines)
    out += "{\"scale\":" + jsonString(l.scale) + ",\"n\":" + std::to_string(l.n) + ",\"mean\":" + jsonNumber(l.mean) +
           ",\"sd\":" + jsonNumber(l.sd) + ",\"min\":" + jsonNumber(l.min) + ",\"max\":" + jsonNumber(l.max) +
           ",\"alpha\":" + jsonNumber(l.alpha) + "}\n";
  return out;
}

// The heading "scale" is padded to 37 characters because it spans two columns, the 6 of the short
// scale name and the 31 of the full title; a change to either width must be made in the heading
// and in the rows. Rows without an alpha simply end after the maximum.
std::string tableSummary(const std::vector<SummaryLine>& lines, const ScoringKey& key) {
  constexpr std::size_t NAME = 31, NUMBER = 8;
  std::string out = "  " + padRight("scale", 6 + NAME) + padLeft("n", NUMBER);
  for (const char* column : {"mean", "sd", "min", "max", "alpha"}) out += padLeft(column, NUMBER);
  out += "\n";
  for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
    const SummaryLine& l = lines[row];
    std::string line = "  " + padRight(l.scale, 6) + padRight(summaryRowTitle(row, key), NAME) +
                       padLeft(std::to_string(l.n), NUMBER);
    for (const auto& value : {l.mean, l.sd, l.min, l.max}) line += padLeft(fixedOrNone(value), NUMBER);
    if (hasAlpha(row)) line += padLeft(fixedOrNone(l.alpha), NUMBER);
    out += line + "\n";
  }
  return out;
}

std::string htmlSummary(const std::vector<SummaryLine>& lines, const ScoringKey& key) {
  // The number of subjects is taken from the PST row's n; the size check keeps a shorter vector
  // from being read past its end and gives 0.
  const long subjects = lines.size() > SUMMARY_PST ? lines[SUMMARY_PST].n : 0;
  std::string out = std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
                                "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
                                "<title>SCL-90 sample summary</title>\n<style>") +
                    STYLE + "</style>\n</head>\n<body>\n<main>\n";
  out += "<div class=\"sheet\">\n" + pageHead(subjects, 1) + "<h1>SCL-90 sample summary</h1>\n<h2>" +
         std::to_string(subjects) + " subject" + (subjects == 1 ? "" : "s") + "</h2>\n";
  // The whole paragraph is left out when there is no date to show.
  if (const std::string today = reportDate(); !today.empty()) out += "<p class=\"dates\">Report: " + today + "</p>\n";
  out += "<table class=\"summary reflow\"><thead><tr><th class=\"name\">scale</th><th class=\"name\">name</th><th>n</th>"
         "<th>mean</th><th>sd</th><th>min</th><th>max</th><th>alpha</th></tr></thead><tbody>";
  for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
    const SummaryLine& l = lines[row];
    out += "<tr><th class=\"name\">" + htmlText(l.scale) + "</th><td class=\"name\">" +
           htmlText(summaryRowTitle(row, key)) + "</td><td data-label=\"n\">" + std::to_string(l.n) + "</td>";
    // These labels are matched to the values by position, so both lists must keep the same order.
    const char* names[] = {"mean", "sd", "min", "max"};
    int column = 0;
    for (const auto& value : {l.mean, l.sd, l.min, l.max})
      out += std::string("<td data-label=\"") + names[column++] + "\">" + fixedOrNone(value) + "</td>";
    out += "<td data-label=\"alpha\">" + (hasAlpha(row) ? fixedOrNone(l.alpha) : std::string()) + "</td></tr>";
  }
  out += "</tbody></table>\n<div class=\"histograms\">\n";
  for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
    const SummaryLine& l = lines[row];
    // Closes the grid and the first sheet, then opens the same two elements again, so that the two
    // closing tags at the end of the function fit whichever sheet is open.
    if (row == FIRST_PAGE_HISTOGRAMS)
      out += "</div>\n</div>\n<div class=\"sheet\">\n" + pageHead(subjects, 2) + "<div class=\"histograms\">\n";
    // Kept unescaped, since histogramChart and the caption each escape it themselves; escaping it
    // here would do so twice.
    const std::string title = l.scale + " " + summaryRowTitle(row, key);
    out += "<figure>" + histogramChart(l, title) + "<figcaption>" + htmlText(title) + ": n " + std::to_string(l.n) +
           (l.mean ? ", mean " + fixedNumber(*l.mean, 2) : std::string()) +
           (l.sd ? ", SD " + fixedNumber(*l.sd, 2) : std::string()) + "; bars: subjects per bin</figcaption></figure>\n";
  }
  return out + "</div>\n</div>\n</main>\n</body>\n</html>\n";
}

// A row below SCALE_COUNT indexes the key's names directly and so must not be negative. Any row
// that is neither a scale, GSI nor PST gets the last title.
std::string summaryRowTitle(int row, const ScoringKey& key) {
  if (row < SCALE_COUNT) return key.names[row];
  if (row == SUMMARY_GSI) return "GLOBAL SEVERITY INDEX";
  if (row == SUMMARY_PST) return "POSITIVE SYMPTOM TOTAL";
  return "POSITIVE SYMPTOM DISTRESS INDEX";
}

// Builds the chart from the bottom line up: axis, bars with counts, then edges and axis name. The
// tallest bar fills the plot and the others are scaled to it, so bar heights cannot be compared
// between two charts; the counts can.
std::string histogramChart(const SummaryLine& line, const std::string& title) {
  const Histogram& h = line.histogram;
  const std::size_t bins = h.counts.size();
  std::string out = "<svg class=\"histogram\" data-scale=\"" + htmlText(line.scale) + "\" viewBox=\"0 0 " + num(WIDTH) +
                    " " + num(HEIGHT) + "\" role=\"img\" xmlns=\"http://www.w3.org/2000/svg\"><title>Histogram of " +
                    htmlText(title) + "</title>";
  const double baseline = TOP + PLOT_HEIGHT;
  out += "<line class=\"axis\" x1=\"" + num(LEFT) + "\" y1=\"" + num(baseline) + "\" x2=\"" + num(WIDTH - RIGHT) +
         "\" y2=\"" + num(baseline) + "\"/>";
  // max_element returns the end iterator for an empty range, which must not be read, hence the
  // separate case for no bins.
  const long most = bins == 0 ? 0 : *std::max_element(h.counts.begin(), h.counts.end());
  const double binWidth = bins == 0 ? PLOT_WIDTH : PLOT_WIDTH / static_cast<double>(bins);
  // The test of most also guards the division by it below: when every bin is empty no bar is
  // drawn.
  for (std::size_t i = 0; i < bins && most > 0; ++i) {
    const long count = h.counts[i];
    const double x = LEFT + binWidth * static_cast<double>(i);
    // With a largest count of 20, a bin of 5 gets 126 * 5 / 20 = 31.5 units. The bar is drawn one
    // unit in from both sides of its bin, which leaves two units between neighbours.
    const double height = PLOT_HEIGHT * static_cast<double>(count) / static_cast<double>(most);
    out += "<rect class=\"bar\" data-count=\"" + std::to_string(count) + "\" x=\"" + num(x + 1) + "\" y=\"" +
           num(baseline - height) + "\" width=\"" + num(binWidth - 2) + "\" height=\"" + num(height) + "\"/>";
    // An empty bin keeps its rectangle of no height, with its data-count, but shows no 0.
    if (count == 0) continue;
    // The count stands above its bar; a count too wide for the bar is pressed
    // to the bar's width, so that neighbouring counts never meet.
    const std::string text = std::to_string(count);
    const double room = binWidth - 4;
    // With nine bins the room is 28.44 units: three digits need 3 * 12 * 0.7 = 25.2 and stand
    // freely, four need 33.6 and are pressed.
    const bool pressed = static_cast<double>(text.size()) * COUNT_FONT * DIGIT_WIDTH > room;
    out += "<text class=\"count\" x=\"" + num(x + binWidth / 2) + "\" y=\"" + num(baseline - height - 5) +
           "\" text-anchor=\"middle\"" +
           (pressed ? " textLength=\"" + num(room) + "\" lengthAdjust=\"spacingAndGlyphs\"" : std::string()) + ">" +
           text + "</text>";
  }
  if (most == 0)
    out += "<text class=\"empty\" x=\"" + num(LEFT + PLOT_WIDTH / 2) + "\" y=\"" + num(TOP + PLOT_HEIGHT / 2) +
           "\" text-anchor=\"middle\">no values</text>";
  // The edges of the bins below the axis.
  const double step = (h.high - h.low) / static_cast<double>(std::max<std::size_t>(bins, 1));
  // There is one edge more than there are bins: eight bins from 0 to 4 give nine edges, 0, 0.5 and
  // so on to 4. Without bins only the low edge is drawn.
  for (std::size_t i = 0; i <= bins; ++i) {
    const double x = LEFT + binWidth * static_cast<double>(i);
    const std::string edge = num(h.low + step * static_cast<double>(i));
    out += "<line class=\"axis\" x1=\"" + num(x) + "\" y1=\"" + num(baseline) + "\" x2=\"" + num(x) + "\" y2=\"" +
           num(baseline + 4) + "\"/>";
    out += "<text class=\"edge\" x=\"" + num(x) + "\" y=\"" + num(baseline + 17) + "\" text-anchor=\"middle\">" + edge +
           "</text>";
  }
  // The line's own scale name is tested, since no row index reaches this function.
  const std::string axisName = line.scale == "PST" ? "items answered above 0 (0 to 90)" : "mean (0 to 4)";
  out += "<text class=\"axis-name\" x=\"" + num(LEFT + PLOT_WIDTH / 2) + "\" y=\"" + num(HEIGHT - 8) +
         "\" text-anchor=\"middle\">" + axisName + "</text>";
  return out + "</svg>";
}

}  // namespace batch
