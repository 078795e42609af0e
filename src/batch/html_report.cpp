#include "batch/html_report.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "batch/compare.h"
#include "batch/text.h"

namespace batch {

namespace {

// The charts' geometry, in SVG user units.
constexpr double WIDTH = 640, HEIGHT = 270;
constexpr double LEFT = 44, RIGHT = 16, TOP = 16, BOTTOM = 72;
constexpr double PLOT_WIDTH = WIDTH - LEFT - RIGHT, PLOT_HEIGHT = HEIGHT - TOP - BOTTOM;

std::string num(double value) {
  const double rounded = std::round(value * 100) / 100;
  return shortestNumber(static_cast<float>(rounded));
}

/// The vertical axis of a chart: its range and the value of each gridline.
struct Axis {
  double low, high, step;
  double y(double value) const {
    const double clamped = std::clamp(value, low, high);
    return TOP + (high - clamped) / (high - low) * PLOT_HEIGHT;
  }
};

double columnX(int column, int columns) { return LEFT + PLOT_WIDTH * (column + 0.5) / columns; }

std::string gridlines(const Axis& axis, const std::string& label) {
  std::string out;
  for (double v = axis.low; v <= axis.high + 1e-9; v += axis.step) {
    const double y = axis.y(v);
    out += "<line class=\"grid\" x1=\"" + num(LEFT) + "\" y1=\"" + num(y) + "\" x2=\"" + num(WIDTH - RIGHT) +
           "\" y2=\"" + num(y) + "\"/>";
    out += "<text class=\"tick\" x=\"" + num(LEFT - 6) + "\" y=\"" + num(y + 4) + "\" text-anchor=\"end\">" +
           num(v) + "</text>";
  }
  out += "<text class=\"axis-label\" x=\"12\" y=\"" + num(TOP + PLOT_HEIGHT / 2) +
         "\" text-anchor=\"middle\" transform=\"rotate(-90 12 " + num(TOP + PLOT_HEIGHT / 2) + ")\">" + label +
         "</text>";
  return out;
}

// The column labels: the short name, and the full name below it in lines of words.
std::string columnLabels(const std::vector<std::string>& shortNames, const std::vector<std::string>& fullNames) {
  std::string out;
  const int columns = static_cast<int>(shortNames.size());
  for (int i = 0; i < columns; ++i) {
    const double x = columnX(i, columns);
    out += "<text class=\"short-name\" x=\"" + num(x) + "\" y=\"" + num(TOP + PLOT_HEIGHT + 16) +
           "\" text-anchor=\"middle\">" + htmlText(shortNames[i]) + "</text>";
    if (fullNames.empty()) continue;
    out += "<text class=\"full-name\" x=\"" + num(x) + "\" y=\"" + num(TOP + PLOT_HEIGHT + 28) +
           "\" text-anchor=\"middle\">";
    std::string word;
    int line = 0;
    const std::string name = fullNames[i] + " ";
    for (char c : name) {
      word += c;
      if (c == ' ' || c == '-') {
        while (!word.empty() && word.back() == ' ') word.pop_back();
        if (!word.empty())
          out += "<tspan x=\"" + num(x) + "\" dy=\"" + (line++ == 0 ? "0" : "9") + "\">" + htmlText(word) + "</tspan>";
        word.clear();
      }
    }
    out += "</text>";
  }
  return out;
}

/// One series of points on the columns; a point without a value is a gap.
std::string series(const std::vector<std::optional<double>>& values, const Axis& axis, const std::string& scaleAttr,
                   const std::vector<std::string>& names, const std::string& lineClass, const std::string& markShape,
                   bool valueLabels, int decimals) {
  std::string out;
  const int columns = static_cast<int>(values.size());
  // The line joins neighbouring marks only: a gap breaks it.
  std::string path;
  for (int i = 0; i + 1 < columns; ++i) {
    if (!values[i] || !values[i + 1]) continue;
    path += "M" + num(columnX(i, columns)) + " " + num(axis.y(*values[i])) + "L" + num(columnX(i + 1, columns)) + " " +
            num(axis.y(*values[i + 1]));
  }
  if (!path.empty()) out += "<path class=\"" + lineClass + "\" d=\"" + path + "\"/>";
  for (int i = 0; i < columns; ++i) {
    const double x = columnX(i, columns);
    const std::string scale = names.empty() ? "" : " " + scaleAttr + "=\"" + htmlText(names[i]) + "\"";
    if (!values[i]) {
      out += "<text class=\"gap\"" + scale + " x=\"" + num(x) + "\" y=\"" + num(TOP + PLOT_HEIGHT / 2) +
             "\" text-anchor=\"middle\">no answers</text>";
      continue;
    }
    const double y = axis.y(*values[i]);
    const std::string value = fixedNumber(static_cast<float>(*values[i]), decimals);
    if (markShape == "square") {
      out += "<rect class=\"mark\"" + scale + " data-value=\"" + value + "\" x=\"" + num(x - 3.5) + "\" y=\"" +
             num(y - 3.5) + "\" width=\"7\" height=\"7\"/>";
    } else {
      out += "<circle class=\"mark\"" + scale + " data-value=\"" + value + "\" cx=\"" + num(x) + "\" cy=\"" + num(y) +
             "\" r=\"4\"/>";
    }
    if (valueLabels)
      out += "<text class=\"value\" x=\"" + num(x + 7) + "\" y=\"" + num(y - 6) + "\">" + value + "</text>";
  }
  return out;
}

// Names beside the ends of lines, in the order of their heights, at least a
// line of text apart.
std::string lineNames(std::vector<std::pair<double, std::string>> names, double x, const std::string& anchor) {
  std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  double previous = -1e9;
  for (const auto& [y, name] : names) {
    const double at = std::max(y + 4, previous + 10);
    previous = at;
    out += "<text class=\"line-name\" x=\"" + num(x) + "\" y=\"" + num(at) + "\" text-anchor=\"" + anchor + "\">" +
           htmlText(name) + "</text>";
  }
  return out;
}

std::string svgOpen(const std::string& cssClass, const std::string& title) {
  return "<svg class=\"" + cssClass + "\" viewBox=\"0 0 " + num(WIDTH) + " " + num(HEIGHT) +
         "\" role=\"img\" xmlns=\"http://www.w3.org/2000/svg\"><title>" + title + "</title>";
}

std::vector<std::string> subscaleShortNames() {
  return std::vector<std::string>(SCALE_SHORT_NAMES.begin(), SCALE_SHORT_NAMES.begin() + core::SUBSCALE_COUNT);
}

std::vector<std::string> subscaleFullNames(const ScoringKey& key) {
  return std::vector<std::string>(key.names.begin(), key.names.begin() + core::SUBSCALE_COUNT);
}

const char* STYLE = R"(
body{font-family:"DejaVu Sans",Arial,Helvetica,sans-serif;color:#000;background:#fff;margin:1.5em;line-height:1.3}
section.subject,section.progress{max-width:180mm;margin:0 auto 3em auto}
h1{font-size:1.3em;margin:0 0 .2em 0}
p{margin:.3em 0}
.source{font-size:.85em}
figure{margin:.6em 0;break-inside:avoid;page-break-inside:avoid}
figcaption{font-size:.8em}
svg{display:block;width:100%;height:auto}
svg text{font-size:11px;fill:#000}
svg .full-name{font-size:7.5px}
svg .tick,svg .axis-label{font-size:10px}
svg .grid{stroke:#999;stroke-width:.7}
svg .frame{fill:none;stroke:#000;stroke-width:1}
svg .profile-line{fill:none;stroke:#000;stroke-width:2}
svg .mark{fill:#000;stroke:#000}
svg .gap{font-style:italic;font-size:10px}
svg .band-high{fill:#e4e4e4}
svg .band-top{fill:#c8c8c8}
svg .band-label{font-size:9px}
svg .series-0{stroke-dasharray:none}
svg .series-1{stroke-dasharray:8 4}
svg .series-2{stroke-dasharray:2 3}
svg .series-3{stroke-dasharray:10 3 2 3}
svg .series-4{stroke-dasharray:14 4}
svg .series-line{fill:none;stroke:#000;stroke-width:1.6}
table{border-collapse:collapse;font-size:.85em;break-inside:avoid;page-break-inside:avoid}
th,td{border:1px solid #000;padding:.15em .5em;text-align:right}
th.name,td.name{text-align:left}
.indices{font-weight:bold}
.item15-endorsed{border:2px solid #000;padding:.3em .5em;font-weight:bold;display:inline-block}
.case-marked{border:2px dashed #000;padding:.3em .5em;font-weight:bold;display:inline-block}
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
  if (settings.withT) out += "<th>T</th>";
  out += "</tr></thead><tbody>";
  for (int i = 0; i < SCALE_COUNT; ++i) {
    const ScaleScore& scale = s.scales[i];
    out += "<tr><th class=\"name\">" + std::string(SCALE_SHORT_NAMES[i]) + "</th><td class=\"name\">" +
           htmlText(key.names[i]) + "</td><td>" + std::to_string(scale.answered) + " of " +
           std::to_string(scale.items) + "</td><td>" + shortestNumber(scale.total) + "</td><td>" +
           (scale.mean ? fixedNumber(*scale.mean, 2) : "no answers") + "</td>";
    if (settings.withT) out += "<td>" + (scale.t ? fixedNumber(*scale.t, 1) : std::string("n/a")) + "</td>";
    out += "</tr>";
  }
  return out + "</tbody></table>";
}

std::string optionalFixed(std::optional<float> value, int decimals) {
  return value ? fixedNumber(*value, decimals) : "n/a";
}

}  // namespace

std::string profileChart(const SubjectScores& scores, const ScoringKey& key) {
  const Axis axis{0, 4, 1};
  std::vector<std::optional<double>> means;
  for (int i = 0; i < core::SUBSCALE_COUNT; ++i) {
    const auto& mean = scores.scales[i].mean;
    means.push_back(mean ? std::optional<double>(*mean) : std::nullopt);
  }
  std::string out = svgOpen("profile", "Profile of the nine subscale means, 0 to 4");
  out += gridlines(axis, "mean (0 to 4)");
  out += "<rect class=\"frame\" x=\"" + num(LEFT) + "\" y=\"" + num(TOP) + "\" width=\"" + num(PLOT_WIDTH) +
         "\" height=\"" + num(PLOT_HEIGHT) + "\"/>";
  out += columnLabels(subscaleShortNames(), subscaleFullNames(key));
  out += series(means, axis, "data-scale", subscaleShortNames(), "profile-line", "circle", true, 2);
  return out + "</svg>";
}

std::string tScoreChart(const SubjectScores& scores, const ScoringKey& key) {
  const Axis axis{20, 80, 10};
  std::vector<std::optional<double>> t;
  for (int i = 0; i < core::SUBSCALE_COUNT; ++i) {
    const auto& value = scores.scales[i].t;
    t.push_back(value ? std::optional<double>(*value) : std::nullopt);
  }
  std::string out = svgOpen("t-profile", "T-scores of the nine subscales, 20 to 80");
  // The bands: 60 to 70, and above 70; each named, so that they read without colour.
  out += "<rect class=\"band-high\" x=\"" + num(LEFT) + "\" y=\"" + num(axis.y(70)) + "\" width=\"" + num(PLOT_WIDTH) +
         "\" height=\"" + num(axis.y(60) - axis.y(70)) + "\"/>";
  out += "<rect class=\"band-top\" x=\"" + num(LEFT) + "\" y=\"" + num(axis.y(80)) + "\" width=\"" + num(PLOT_WIDTH) +
         "\" height=\"" + num(axis.y(70) - axis.y(80)) + "\"/>";
  out += "<text class=\"band-label\" x=\"" + num(WIDTH - RIGHT - 4) + "\" y=\"" + num(axis.y(65) + 3) +
         "\" text-anchor=\"end\">T 60 to 70</text>";
  out += "<text class=\"band-label\" x=\"" + num(WIDTH - RIGHT - 4) + "\" y=\"" + num(axis.y(75) + 3) +
         "\" text-anchor=\"end\">T above 70</text>";
  out += gridlines(axis, "T-score");
  out += "<rect class=\"frame\" x=\"" + num(LEFT) + "\" y=\"" + num(TOP) + "\" width=\"" + num(PLOT_WIDTH) +
         "\" height=\"" + num(PLOT_HEIGHT) + "\"/>";
  out += columnLabels(subscaleShortNames(), subscaleFullNames(key));
  out += series(t, axis, "data-scale", subscaleShortNames(), "profile-line", "square", true, 1);
  return out + "</svg>";
}

std::string htmlBegin(const ScoringKey&, const FormatSettings&) {
  return std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
                     "<title>SCL-90 scores</title>\n<style>") +
         STYLE + "</style>\n</head>\n<body>\n";
}

std::string htmlSubject(const SubjectScores& s, const ScoringKey& key, const FormatSettings& settings) {
  std::string out = "<section class=\"subject\">\n<h1>Subject " + htmlText(s.subject) + "</h1>\n";
  out += "<p class=\"source\">Source: " + htmlText(s.source) + "</p>\n";
  if (!settings.keptNames.empty()) {
    out += "<p class=\"kept\">";
    for (std::size_t i = 0; i < settings.keptNames.size(); ++i)
      out += std::string(i > 0 ? " &#160; " : "") + htmlText(settings.keptNames[i]) + ": " +
             (i < s.kept.size() ? htmlText(s.kept[i]) : "") ;
    out += "</p>\n";
  }
  if (settings.withT && s.caseness && *s.caseness) {
    out += "<p class=\"case-marked\">Case: the GSI or at least two subscales at T &#8805; " +
           htmlText(shortestNumber(settings.caseT)) + "</p>\n";
  }
  if (s.item15 && *s.item15 > 0) {
    out += "<p class=\"item15-endorsed\">Item 15 (thoughts of ending one's life) endorsed: " +
           shortestNumber(*s.item15) + "</p>\n";
  }
  out += "<figure>" + profileChart(s, key) +
         "<figcaption>Profile: the mean of each subscale on the 0 to 4 answer scale.</figcaption></figure>\n";
  if (settings.withT) {
    out += "<figure>" + tScoreChart(s, key) + "<figcaption>Linear T-scores against the norm group " +
           htmlText(s.normGroup.empty() ? settings.normGroup : s.normGroup) +
           " (50 is the group's mean, 10 its SD).</figcaption></figure>\n";
  }
  out += scoreTable(s, key, settings) + "\n";
  out += "<p class=\"indices\">GSI " + optionalFixed(s.gsi, 2);
  if (settings.withT) out += " (T " + optionalFixed(s.gsiT, 1) + ")";
  out += " &#160; PST " + std::to_string(s.pst) + " &#160; PSDI " + optionalFixed(s.psdi, 2) + " &#160; answered " +
         std::to_string(s.answered) + " of 90</p>\n";
  if (!s.item15 || *s.item15 == 0)
    out += std::string("<p class=\"item15\">Item 15 (thoughts of ending one's life): ") +
           (s.item15 ? "0" : "unanswered") + "</p>\n";
  if (settings.withT && !(s.caseness && *s.caseness))
    out += std::string("<p class=\"case\">Case (the GSI or two subscales at T &#8805; ") +
           htmlText(shortestNumber(settings.caseT)) + "): " + (s.caseness ? "no" : "undecided") + "</p>\n";
  return out + "</section>\n";
}

std::string htmlEnd(const FormatSettings&) { return "</body>\n</html>\n"; }

std::string htmlProgress(const Progress& p, const FormatSettings& settings) {
  std::string out = htmlBegin(ScoringKey{}, settings);
  const int k = static_cast<int>(p.sources.size());
  out += "<section class=\"progress\">\n<h1>Progress over " + std::to_string(k) + " administrations</h1>\n<ol>";
  for (int i = 0; i < k; ++i)
    out += "<li>" + htmlText(p.sources[i]) + (i == 0 ? " (baseline)" : "") + "</li>";
  out += "</ol>\n";

  // One line per subscale across the administrations, named at its end.
  const Axis axis{0, 4, 1};
  std::vector<std::string> columns;
  for (int i = 1; i <= k; ++i) columns.push_back(std::to_string(i));
  out += "<figure>" + svgOpen("progress", "The mean of each subscale at each administration") +
         gridlines(axis, "mean (0 to 4)");
  out += "<rect class=\"frame\" x=\"" + num(LEFT) + "\" y=\"" + num(TOP) + "\" width=\"" + num(PLOT_WIDTH) +
         "\" height=\"" + num(PLOT_HEIGHT) + "\"/>";
  out += columnLabels(columns, {});
  // Each line is named at both ends; names that would overlap are stacked apart.
  std::vector<std::pair<double, std::string>> firstNames, lastNames;
  for (int row = 0; row < core::SUBSCALE_COUNT; ++row) {
    const ScaleProgress& s = p.scales[row];
    std::vector<std::optional<double>> values;
    for (const auto& mean : s.means) values.push_back(mean ? std::optional<double>(*mean) : std::nullopt);
    out += "<g class=\"scale-line\" data-scale=\"" + s.name + "\">" +
           series(values, axis, "data-administration", columns, "series-line series-" + std::to_string(row % 5),
                  row % 2 ? "square" : "circle", false, 2) +
           "</g>";
    if (values.front()) firstNames.emplace_back(axis.y(*values.front()), s.name);
    if (values.back()) lastNames.emplace_back(axis.y(*values.back()), s.name);
  }
  out += lineNames(firstNames, columnX(0, k) - 8, "end") + lineNames(lastNames, columnX(k - 1, k) + 8, "start");
  out += "</svg><figcaption>Each subscale's mean at administrations 1 to " + std::to_string(k) +
         ".</figcaption></figure>\n";

  // The profile of each administration, overlaid.
  out += "<figure>" + svgOpen("profiles", "The profile of each administration, overlaid") +
         gridlines(axis, "mean (0 to 4)");
  out += "<rect class=\"frame\" x=\"" + num(LEFT) + "\" y=\"" + num(TOP) + "\" width=\"" + num(PLOT_WIDTH) +
         "\" height=\"" + num(PLOT_HEIGHT) + "\"/>";
  std::vector<std::string> shortNames, fullNames;
  for (int row = 0; row < core::SUBSCALE_COUNT; ++row) {
    shortNames.push_back(p.scales[row].name);
    fullNames.push_back(p.scales[row].fullName);
  }
  out += columnLabels(shortNames, fullNames);
  for (int a = 0; a < k; ++a) {
    std::vector<std::optional<double>> values;
    for (int row = 0; row < core::SUBSCALE_COUNT; ++row) {
      const auto& mean = p.scales[row].means[a];
      values.push_back(mean ? std::optional<double>(*mean) : std::nullopt);
    }
    out += "<g class=\"administration\" data-administration=\"" + std::to_string(a + 1) + "\">" +
           series(values, axis, "data-scale", shortNames, "series-line series-" + std::to_string(a % 5),
                  a % 2 ? "square" : "circle", false, 2) +
           "</g>";
  }
  // The legend: each administration's line pattern.
  for (int a = 0; a < k; ++a) {
    const double y = HEIGHT - 8, x = LEFT + 8 + a * 110.0;
    out += "<line class=\"series-line series-" + std::to_string(a % 5) + "\" x1=\"" + num(x) + "\" y1=\"" + num(y) +
           "\" x2=\"" + num(x + 30) + "\" y2=\"" + num(y) + "\"/><text x=\"" + num(x + 34) + "\" y=\"" + num(y + 4) +
           "\">" + std::to_string(a + 1) + (a == 0 ? " (baseline)" : "") + "</text>";
  }
  out += "</svg><figcaption>The profiles of the administrations, overlaid.</figcaption></figure>\n";

  // The table of means and changes.
  out += "<table class=\"scores\"><thead><tr><th class=\"name\">scale</th>";
  for (int i = 1; i <= k; ++i) out += "<th>" + std::to_string(i) + "</th>";
  out += "<th>change</th><th>direction</th>";
  if (settings.withT) out += "<th>RCI</th>";
  out += "</tr></thead><tbody>";
  for (const ScaleProgress& s : p.scales) {
    out += "<tr><th class=\"name\">" + s.name + "</th>";
    for (const auto& mean : s.means) out += "<td>" + optionalFixed(mean, 2) + "</td>";
    out += "<td>" + (s.change ? (*s.change > 0 ? "+" : "") + fixedNumber(*s.change, 2) : std::string("n/a")) +
           "</td><td class=\"name\">" + directionOf(s) + "</td>";
    if (settings.withT)
      out += "<td>" + (s.rci ? fixedNumber(*s.rci, 2) + (isReliable(s) ? " reliable" : "") : std::string("n/a")) +
             "</td>";
    out += "</tr>";
  }
  out += "</tbody></table>\n</section>\n";
  return out + htmlEnd(settings);
}

}  // namespace batch
