#include "batch/charts.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "batch/chart_layout.h"
#include "batch/text.h"

namespace batch {

namespace {

// The charts' geometry, in SVG user units. The height of a chart follows
// from what lies below its plot (names, legend).
constexpr double WIDTH = 640;
constexpr double LEFT = 44, TOP = 20, PLOT_HEIGHT = 182;
// The room right of the plot: the names of the T bands (the same in the
// profile, so that the columns of the two charts line up); the names of the
// progress lines; the GSI lines' names of the overlay.
constexpr double RIGHT_PROFILE = 58, RIGHT_PROGRESS = 56, RIGHT_OVERLAY = 56;

// The font sizes of the texts, set on each text so that the layout and the
// drawing read the same figure.
constexpr double FONT_LABEL = 11, FONT_TICK = 10, FONT_FULL_NAME = 7.5, FONT_GAP = 10, FONT_BAND = 9;
// Lines of a text of several lines, baseline to baseline.
constexpr double FULL_NAME_LINE = 9, LABEL_LINE = 13, GAP_LINE = 12;

double lineHeight(double fontSize) { return (TEXT_ASCENT + TEXT_DESCENT) * fontSize; }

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

/// A chart being drawn: its plot, its columns, the SVG so far and the boxes of its texts.
struct Canvas {
  Box plot;
  int columns = 1;
  std::string body;
  LabelBoard board{{0, 0, WIDTH, 1e6}, {}};
  double bottom = 0;  ///< the lowest drawing so far, beside the texts
  std::vector<Box> marks;  ///< the marks drawn: notes and values keep off them where they can

  double columnWidth() const { return (plot.right - plot.left) / columns; }
  double columnX(int column) const { return plot.left + columnWidth() * (column + 0.5); }
};

Canvas canvasWith(double right, int columns) {
  Canvas canvas;
  canvas.plot = {LEFT, TOP, WIDTH - right, TOP + PLOT_HEIGHT};
  canvas.columns = columns;
  canvas.bottom = canvas.plot.bottom;
  return canvas;
}

const char* anchorName(Anchor anchor) {
  return anchor == Anchor::Start ? "start" : anchor == Anchor::Middle ? "middle" : "end";
}

/// A line of text: its content fitted to `room` (shortened to end in "…" when
/// it is far wider, narrowed by the browser to exactly `room` when it may be
/// a little wider) and the width it takes.
struct FittedLine {
  std::string text;
  double width;
  bool narrowed;
};

FittedLine fitLine(std::string text, double fontSize, double room) {
  // Narrowing to less than two thirds of a text's width would not read: such
  // a text loses whole characters from its end, and ends in an ellipsis.
  bool shortened = false;
  while (!text.empty() && textWidth(shortened ? text + "\u2026" : text, fontSize) * 2 / 3 > room) {
    std::size_t cut = text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
    text.resize(cut);
    shortened = true;
  }
  if (shortened) text += "\u2026";
  const double width = textWidth(text, fontSize);
  return {text, std::min(width, room), width > room};
}

std::string lengthAttributes(const FittedLine& line) {
  return line.narrowed ? " textLength=\"" + num(line.width) + "\" lengthAdjust=\"spacingAndGlyphs\"" : "";
}

/// The element of a text of one or more lines (the first at y), each line
/// fitted to its room, and the box of them all.
struct TextBlock {
  std::string element;
  Box box;
};

TextBlock textBlock(const std::string& cssClass, const std::string& attributes, double fontSize, double x, double y,
                    Anchor anchor, const std::vector<std::string>& lines, double room, double lineStep) {
  TextBlock block;
  block.box = {x, y, x, y};
  block.element = "<text class=\"" + cssClass + "\"" + attributes + " x=\"" + num(x) + "\" y=\"" + num(y) +
                  "\" font-size=\"" + num(fontSize) + "\" text-anchor=\"" + anchorName(anchor) + "\">";
  bool first = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const FittedLine line = fitLine(lines[i], fontSize, room);
    const Box box = textBox(line.width, fontSize, x, y + static_cast<double>(i) * lineStep, anchor);
    if (first) block.box = box;
    block.box = {std::min(block.box.left, box.left), std::min(block.box.top, box.top),
                 std::max(block.box.right, box.right), std::max(block.box.bottom, box.bottom)};
    if (lines.size() == 1) {
      block.element += htmlText(line.text);
      if (line.narrowed) block.element.insert(block.element.find('>'), lengthAttributes(line));
    } else {
      block.element += "<tspan x=\"" + num(x) + "\" dy=\"" + (first ? "0" : num(lineStep)) + "\"" +
                       lengthAttributes(line) + ">" + htmlText(line.text) + "</tspan>";
    }
    first = false;
  }
  block.element += "</text>";
  return block;
}

/// Draws a text whose place the layout has made free; its box is taken.
void placeFixed(Canvas& canvas, const TextBlock& block) {
  canvas.board.taken.push_back(block.box);
  canvas.body += block.element;
}

/// Draws the first of the texts whose box is free and lies within `area`,
/// first among those that cover no mark; none when all are taken.
bool placeFirst(Canvas& canvas, const std::vector<TextBlock>& candidates, const Box& area) {
  for (const bool offMarks : {true, false}) {
    for (const TextBlock& block : candidates) {
      if (!contains(area, block.box)) continue;
      if (offMarks && std::any_of(canvas.marks.begin(), canvas.marks.end(),
                                  [&](const Box& mark) { return overlaps(mark, block.box); }))
        continue;
      if (canvas.board.claim(block.box)) {
        canvas.body += block.element;
        return true;
      }
    }
  }
  return false;
}

void gridlines(Canvas& canvas, const Axis& axis, const std::string& label) {
  for (double v = axis.low; v <= axis.high + 1e-9; v += axis.step) {
    const double y = axis.y(v);
    canvas.body += "<line class=\"grid\" x1=\"" + num(canvas.plot.left) + "\" y1=\"" + num(y) + "\" x2=\"" +
                   num(canvas.plot.right) + "\" y2=\"" + num(y) + "\"/>";
    placeFixed(canvas, textBlock("tick", "", FONT_TICK, canvas.plot.left - 6, y + 4, Anchor::End, {num(v)},
                                 canvas.plot.left - 20, 0));
  }
  // The axis's name, turned to run upwards along it.
  const double middle = (canvas.plot.top + canvas.plot.bottom) / 2, x = 12;
  const FittedLine line = fitLine(label, FONT_TICK, PLOT_HEIGHT);
  canvas.body += "<text class=\"axis-label\" x=\"" + num(x) + "\" y=\"" + num(middle) + "\" font-size=\"" +
                 num(FONT_TICK) + "\" text-anchor=\"middle\" transform=\"rotate(-90 " + num(x) + " " + num(middle) +
                 ")\"" + lengthAttributes(line) + ">" + htmlText(line.text) + "</text>";
  canvas.board.taken.push_back({x - TEXT_ASCENT * FONT_TICK, middle - line.width / 2, x + TEXT_DESCENT * FONT_TICK,
                                middle + line.width / 2});
  canvas.body += "<rect class=\"frame\" x=\"" + num(canvas.plot.left) + "\" y=\"" + num(canvas.plot.top) +
                 "\" width=\"" + num(canvas.plot.right - canvas.plot.left) + "\" height=\"" +
                 num(canvas.plot.bottom - canvas.plot.top) + "\"/>";
}

/// The names under the columns: a name of a few lines at the label size, and
/// below it, when given, a full name in small type; each within its column.
void columnLabels(Canvas& canvas, const std::vector<std::string>& names, const std::vector<std::string>& fullNames) {
  const double room = canvas.columnWidth() - 4;
  for (int i = 0; i < canvas.columns; ++i) {
    const double x = canvas.columnX(i);
    std::vector<std::string> lines = wrapWords(names[i], room, FONT_LABEL, 3, false);
    if (lines.empty()) lines.push_back("");
    const TextBlock name = textBlock("short-name", "", FONT_LABEL, x, canvas.plot.bottom + 16, Anchor::Middle, lines,
                                     room, LABEL_LINE);
    placeFixed(canvas, name);
    if (fullNames.empty()) continue;
    const std::vector<std::string> full = wrapWords(fullNames[i], room, FONT_FULL_NAME, 3, true);
    placeFixed(canvas, textBlock("full-name", "", FONT_FULL_NAME, x, name.box.bottom + TEXT_ASCENT * FONT_FULL_NAME + 1,
                                 Anchor::Middle, full, room, FULL_NAME_LINE));
  }
}

/// A note in a column where a series has no value: "no answers", and the
/// series it concerns when there are several.
void gapNote(Canvas& canvas, int column, const std::string& attributes, const std::vector<std::string>& which) {
  const double room = canvas.columnWidth() - 4;
  std::string joined;
  for (const std::string& name : which) joined += (joined.empty() ? "" : ", ") + name;
  std::vector<std::string> lines = {"no answers"};
  for (const std::string& line : wrapWords(joined, room, FONT_GAP, 3, false)) lines.push_back(line);
  const double height = static_cast<double>(lines.size() - 1) * GAP_LINE;
  const double y = (canvas.plot.top + canvas.plot.bottom) / 2 - height / 2;
  std::vector<TextBlock> candidates;
  // Down the column from its middle, then up, until a free place is found.
  for (double shift = 0; shift < PLOT_HEIGHT / 2; shift += 8)
    for (const double offset : {shift, -shift})
      candidates.push_back(textBlock("gap", attributes, FONT_GAP, canvas.columnX(column), y + offset, Anchor::Middle,
                                     lines, room, GAP_LINE));
  placeFirst(canvas, candidates, canvas.plot);
}

/// A series of points on the columns: the line joining neighbours (a gap breaks it) and the marks.
struct Point {
  double x, y;
  std::string value;
};

std::vector<std::optional<Point>> drawSeries(Canvas& canvas, const std::vector<std::optional<double>>& values,
                                             const Axis& axis, const std::string& markAttribute,
                                             const std::vector<std::string>& markNames, const std::string& lineClass,
                                             bool square, int decimals) {
  std::vector<std::optional<Point>> points;
  std::string path;
  for (int i = 0; i < static_cast<int>(values.size()); ++i) {
    if (!values[i]) {
      points.emplace_back();
      continue;
    }
    const Point point{canvas.columnX(i), axis.y(*values[i]), fixedNumber(static_cast<float>(*values[i]), decimals)};
    if (i > 0 && points.back()) path += "M" + num(points.back()->x) + " " + num(points.back()->y) + "L" + num(point.x) + " " + num(point.y);
    points.push_back(point);
  }
  if (!path.empty()) canvas.body += "<path class=\"" + lineClass + "\" d=\"" + path + "\"/>";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!points[i]) continue;
    const Point& p = *points[i];
    canvas.marks.push_back({p.x - 4, p.y - 4, p.x + 4, p.y + 4});
    const std::string attribute =
        markNames.empty() ? "" : " " + markAttribute + "=\"" + htmlText(markNames[i]) + "\"";
    if (square) {
      canvas.body += "<rect class=\"mark\"" + attribute + " data-value=\"" + p.value + "\" x=\"" + num(p.x - 3.5) +
                     "\" y=\"" + num(p.y - 3.5) + "\" width=\"7\" height=\"7\"/>";
    } else {
      canvas.body += "<circle class=\"mark\"" + attribute + " data-value=\"" + p.value + "\" cx=\"" + num(p.x) +
                     "\" cy=\"" + num(p.y) + "\" r=\"4\"/>";
    }
  }
  return points;
}

/// The value beside each mark: above and to the right where that is free,
/// else at the first free place around the mark; left out when none is (the
/// table below the chart holds every value).
void valueLabels(Canvas& canvas, const std::vector<std::optional<Point>>& points) {
  const Box area{canvas.plot.left, 0, WIDTH, canvas.plot.bottom};
  for (const std::optional<Point>& point : points) {
    if (!point) continue;
    const double x = point->x, y = point->y, above = y - 7, below = y + 7 + TEXT_ASCENT * FONT_LABEL;
    std::vector<TextBlock> candidates;
    auto add = [&](double atX, double atY, Anchor anchor) {
      candidates.push_back(textBlock("value", "", FONT_LABEL, atX, atY, anchor, {point->value}, 1e9, 0));
    };
    add(x + 6, above, Anchor::Start);
    add(x - 6, above, Anchor::End);
    add(x + 6, below, Anchor::Start);
    add(x - 6, below, Anchor::End);
    add(x, above - 3, Anchor::Middle);
    add(x, below + 3, Anchor::Middle);
    add(x + 8, y + 4, Anchor::Start);
    add(x - 8, y + 4, Anchor::End);
    placeFirst(canvas, candidates, area);
  }
}

/// Names in the room right of the plot, each as near the height it names as
/// the others leave it, joined to that height by a thin line when moved.
void endNames(Canvas& canvas, const std::vector<std::tuple<double, double, std::string>>& names) {
  const double height = lineHeight(FONT_LABEL), room = WIDTH - canvas.plot.right - 8;
  std::vector<double> wanted;
  for (const auto& [fromX, y, name] : names) wanted.push_back(y - height / 2);
  const std::vector<double> tops = spreadApart(wanted, height, 2, canvas.plot.bottom + 8);
  const double x = canvas.plot.right + 6;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto& [fromX, y, name] = names[i];
    const double centre = tops[i] + height / 2;
    canvas.body += "<path class=\"leader\" d=\"M" + num(fromX + 5) + " " + num(y) + "L" + num(x - 2) + " " +
                   num(centre) + "\"/>";
    placeFixed(canvas, textBlock("line-name", "", FONT_LABEL, x, tops[i] + TEXT_ASCENT * FONT_LABEL, Anchor::Start,
                                 {name}, room, 0));
  }
}

/// A legend entry: a stroke of a series' line (and its mark), then its name.
struct LegendEntry {
  std::string lineClass;
  std::string mark;  ///< "circle", "square" or "" for none
  std::string name;
};

/// The legend in rows below everything drawn so far, entries side by side as they fit.
void legend(Canvas& canvas, const std::vector<LegendEntry>& entries) {
  double top = canvas.bottom;
  for (const Box& box : canvas.board.taken) top = std::max(top, box.bottom);
  const double swatch = 30, rowHeight = lineHeight(FONT_LABEL) + 4, maxText = WIDTH - 16 - swatch - 4;
  double x = 8, y = top + 6 + TEXT_ASCENT * FONT_LABEL;
  for (const LegendEntry& entry : entries) {
    const FittedLine line = fitLine(entry.name, FONT_LABEL, maxText);
    const double width = swatch + 4 + line.width;
    if (x > 8 && x + width > WIDTH - 8) {
      x = 8;
      y += rowHeight;
    }
    const double middle = y - 4;
    canvas.body += "<line class=\"" + entry.lineClass + "\" x1=\"" + num(x) + "\" y1=\"" + num(middle) + "\" x2=\"" +
                   num(x + swatch) + "\" y2=\"" + num(middle) + "\"/>";
    if (entry.mark == "circle")
      canvas.body += "<circle class=\"mark\" cx=\"" + num(x + swatch / 2) + "\" cy=\"" + num(middle) + "\" r=\"3\"/>";
    else if (entry.mark == "square")
      canvas.body += "<rect class=\"mark\" x=\"" + num(x + swatch / 2 - 3) + "\" y=\"" + num(middle - 3) +
                     "\" width=\"6\" height=\"6\"/>";
    placeFixed(canvas, textBlock("legend", "", FONT_LABEL, x + swatch + 4, y, Anchor::Start, {line.text}, maxText, 0));
    x += width + 16;
  }
}

/// The whole SVG element: as tall as its lowest text or drawing, and a margin.
std::string finish(const Canvas& canvas, const std::string& cssClass, const std::string& title) {
  double bottom = canvas.bottom;
  for (const Box& box : canvas.board.taken) bottom = std::max(bottom, box.bottom);
  const double height = std::ceil(bottom + 6);
  return "<svg class=\"" + cssClass + "\" viewBox=\"0 0 " + num(WIDTH) + " " + num(height) +
         "\" role=\"img\" xmlns=\"http://www.w3.org/2000/svg\"><title>" + title + "</title>" + canvas.body + "</svg>";
}

std::vector<std::string> subscaleShortNames() {
  return std::vector<std::string>(SCALE_SHORT_NAMES.begin(), SCALE_SHORT_NAMES.begin() + core::SUBSCALE_COUNT);
}

std::vector<std::string> subscaleFullNames(const ScoringKey& key) {
  return std::vector<std::string>(key.names.begin(), key.names.begin() + core::SUBSCALE_COUNT);
}

std::string seriesClass(int index) { return "series-line series-" + std::to_string(index % 5); }

/// One subject's chart of a value per subscale: the profile or the T-scores.
std::string subscaleChart(const std::vector<std::optional<double>>& values, const ScoringKey& key, const Axis& axis,
                          const std::string& cssClass, const std::string& title, const std::string& axisLabel,
                          bool square, int decimals, bool bands) {
  Canvas canvas = canvasWith(RIGHT_PROFILE, core::SUBSCALE_COUNT);
  if (bands) {
    // The bands: 60 to 70, and above 70; each named, so that they read without colour.
    const double width = canvas.plot.right - canvas.plot.left;
    canvas.body += "<rect class=\"band-high\" x=\"" + num(canvas.plot.left) + "\" y=\"" + num(axis.y(70)) +
                   "\" width=\"" + num(width) + "\" height=\"" + num(axis.y(60) - axis.y(70)) + "\"/>";
    canvas.body += "<rect class=\"band-top\" x=\"" + num(canvas.plot.left) + "\" y=\"" + num(axis.y(80)) +
                   "\" width=\"" + num(width) + "\" height=\"" + num(axis.y(70) - axis.y(80)) + "\"/>";
    for (const auto& [at, name] : {std::pair{65.0, "T 60 to 70"}, std::pair{75.0, "T above 70"}})
      placeFixed(canvas, textBlock("band-label", "", FONT_BAND, canvas.plot.right + 4, axis.y(at) + 3, Anchor::Start,
                                   {name}, RIGHT_PROFILE - 6, 0));
  }
  gridlines(canvas, axis, axisLabel);
  columnLabels(canvas, subscaleShortNames(), subscaleFullNames(key));
  const std::vector<std::string> names = subscaleShortNames();
  const auto points = drawSeries(canvas, values, axis, "data-scale", names, "profile-line", square, decimals);
  for (int i = 0; i < core::SUBSCALE_COUNT; ++i)
    if (!values[i]) gapNote(canvas, i, " data-scale=\"" + names[i] + "\"", {});
  valueLabels(canvas, points);
  return finish(canvas, cssClass, title);
}

std::optional<double> wide(const std::optional<float>& value) {
  return value ? std::optional<double>(*value) : std::nullopt;
}

}  // namespace

std::string profileChart(const SubjectScores& scores, const ScoringKey& key) {
  std::vector<std::optional<double>> means;
  for (int i = 0; i < core::SUBSCALE_COUNT; ++i) means.push_back(wide(scores.scales[i].mean));
  return subscaleChart(means, key, Axis{0, 4, 1}, "profile", "Profile of the nine subscale means, 0 to 4",
                       "mean (0 to 4)", false, 2, false);
}

std::string tScoreChart(const SubjectScores& scores, const ScoringKey& key) {
  std::vector<std::optional<double>> t;
  for (int i = 0; i < core::SUBSCALE_COUNT; ++i) t.push_back(wide(scores.scales[i].t));
  return subscaleChart(t, key, Axis{20, 80, 10}, "t-profile", "T-scores of the nine subscales, 20 to 80", "T-score",
                       true, 1, true);
}

std::string progressChart(const Progress& p) {
  const Axis axis{0, 4, 1};
  const int k = static_cast<int>(p.labels.size());
  Canvas canvas = canvasWith(RIGHT_PROGRESS, k);
  gridlines(canvas, axis, "mean (0 to 4)");
  columnLabels(canvas, p.labels, {});
  std::vector<std::string> numbers;
  for (int a = 1; a <= k; ++a) numbers.push_back(std::to_string(a));
  std::vector<int> rows;
  for (int row = 0; row < core::SUBSCALE_COUNT; ++row) rows.push_back(row);
  rows.push_back(PROGRESS_GSI);
  std::vector<std::tuple<double, double, std::string>> names;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ScaleProgress& s = p.scales[rows[i]];
    const bool gsi = rows[i] == PROGRESS_GSI;
    std::vector<std::optional<double>> values;
    for (const auto& mean : s.means) values.push_back(wide(mean));
    canvas.body += "<g class=\"scale-line\" data-scale=\"" + s.name + "\">";
    const auto points = drawSeries(canvas, values, axis, "data-administration", numbers,
                                   gsi ? "gsi-line" : seriesClass(static_cast<int>(i)), i % 2 == 1, 2);
    canvas.body += "</g>";
    // Named at its last mark.
    for (auto point = points.rbegin(); point != points.rend(); ++point) {
      if (!*point) continue;
      names.emplace_back((*point)->x, (*point)->y, s.name);
      break;
    }
  }
  // A note per administration that lacks a scale's mean.
  for (int a = 0; a < k; ++a) {
    std::vector<std::string> missing;
    for (int row : rows)
      if (!p.scales[row].means[a]) missing.push_back(p.scales[row].name);
    if (!missing.empty()) gapNote(canvas, a, " data-administration=\"" + std::to_string(a + 1) + "\"", missing);
  }
  endNames(canvas, names);
  return finish(canvas, "progress", "The mean of each subscale and the GSI at each administration");
}

std::string overlayChart(const Progress& p) {
  const Axis axis{0, 4, 1};
  const int k = static_cast<int>(p.labels.size());
  Canvas canvas = canvasWith(RIGHT_OVERLAY, core::SUBSCALE_COUNT);
  gridlines(canvas, axis, "mean (0 to 4)");
  std::vector<std::string> shortNames, fullNames;
  for (int row = 0; row < core::SUBSCALE_COUNT; ++row) {
    shortNames.push_back(p.scales[row].name);
    fullNames.push_back(p.scales[row].fullName);
  }
  columnLabels(canvas, shortNames, fullNames);
  // The cut-off of each subscale, a short line across its column where it lies on the axis.
  bool cutoffs = false;
  for (int row = 0; row < core::SUBSCALE_COUNT; ++row) {
    const auto& cutoff = p.scales[row].cutoff;
    if (!cutoff || cutoff->value < axis.low || cutoff->value > axis.high) continue;
    const double x = canvas.columnX(row), half = canvas.columnWidth() * 0.4, y = axis.y(cutoff->value);
    canvas.body += "<line class=\"cutoff\" data-scale=\"" + p.scales[row].name + "\" data-value=\"" +
                   fixedNumber(cutoff->value, 2) + "\" x1=\"" + num(x - half) + "\" y1=\"" + num(y) + "\" x2=\"" +
                   num(x + half) + "\" y2=\"" + num(y) + "\"/>";
    cutoffs = true;
  }
  std::vector<std::tuple<double, double, std::string>> gsiNames;
  std::vector<LegendEntry> entries;
  for (int a = 0; a < k; ++a) {
    std::vector<std::optional<double>> values;
    for (int row = 0; row < core::SUBSCALE_COUNT; ++row) values.push_back(wide(p.scales[row].means[a]));
    canvas.body += "<g class=\"administration\" data-administration=\"" + std::to_string(a + 1) + "\">";
    drawSeries(canvas, values, axis, "data-scale", shortNames, seriesClass(a), a % 2 == 1, 2);
    // The GSI as a level line across the profile.
    if (const auto& gsi = p.scales[PROGRESS_GSI].means[a]) {
      const double y = axis.y(*gsi);
      canvas.body += "<line class=\"gsi-level " + seriesClass(a) + "\" data-value=\"" + fixedNumber(*gsi, 2) +
                     "\" x1=\"" + num(canvas.plot.left) + "\" y1=\"" + num(y) + "\" x2=\"" + num(canvas.plot.right) +
                     "\" y2=\"" + num(y) + "\"/>";
      gsiNames.emplace_back(canvas.plot.right - 5, y, k > 1 ? "GSI " + std::to_string(a + 1) : "GSI");
    }
    canvas.body += "</g>";
    entries.push_back({seriesClass(a), a % 2 ? "square" : "circle",
                       std::to_string(a + 1) + (a == 0 ? " (baseline): " : ": ") + p.labels[a]});
  }
  for (int row = 0; row < core::SUBSCALE_COUNT; ++row) {
    std::vector<std::string> missing;
    for (int a = 0; a < k; ++a)
      if (!p.scales[row].means[a]) missing.push_back(std::to_string(a + 1));
    if (missing.empty()) continue;
    if (k == 1) missing.clear();  // one administration: the gap says it all
    gapNote(canvas, row, " data-scale=\"" + p.scales[row].name + "\"", missing);
  }
  endNames(canvas, gsiNames);
  if (cutoffs) entries.push_back({"cutoff", "", "cut-off c between the clinical and the normal group"});
  legend(canvas, entries);
  return finish(canvas, "profiles", "The profile of each administration, overlaid, with its GSI");
}

}  // namespace batch
