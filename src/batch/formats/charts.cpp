#include "batch/formats/charts.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "batch/formats/chart_layout.h"
#include "batch/read/table_source.h"
#include "batch/common/calendar.h"
#include "batch/common/text.h"

namespace batch {

namespace {

// The charts' geometry, in SVG user units. A chart is drawn no narrower than
// about 370 CSS pixels (a phone of 390), so that a text of FONT units is at
// least 10 pixels tall there: WIDTH / FONT is at most 35.
struct Geometry {
  double width, left, right, top, plotHeight;
};
constexpr Geometry SUBSCALES{480, 52, 14, 28, 200};  // the profile and the T-scores
constexpr Geometry OVERLAY{480, 52, 50, 28, 200};    // room right of the plot for the GSI lines' names
// A panel of the progress: drawn no narrower than 170 pixels.
constexpr Geometry PANEL{200, 30, 10, 30, 96};

// The font sizes, set on each text so that the layout and the drawing read the same figure.
constexpr double FONT = 13.5, FONT_PANEL = 12;
// A stroke keeps this far from every text.
constexpr double CLEARANCE = 1.5;

double lineHeight(double fontSize) { return (TEXT_ASCENT + TEXT_DESCENT) * fontSize; }

std::string num(double value) {
  const double rounded = std::round(value * 100) / 100;
  return shortestNumber(static_cast<float>(rounded));
}

/// The vertical axis of a chart: its range and the value of each gridline.
struct Axis {
  double low, high, step;
  double top, height;
  double y(double value) const {
    const double clamped = std::clamp(value, low, high);
    return top + (high - clamped) / (high - low) * height;
  }
};

/// A chart being drawn: its plot, its columns, the SVG so far, the boxes of
/// its texts and the strokes that no text may cross.
struct Canvas {
  Geometry geometry;
  Box plot;
  int columns = 1;
  std::string body;
  LabelBoard board{{0, 0, 0, 1e6}, {}};
  std::vector<Segment> strokes;
  std::vector<Box> marks;  ///< the marks drawn: texts keep off them where they can
  double bottom = 0;       ///< the lowest drawing so far, beside the texts

  double columnWidth() const { return (plot.right - plot.left) / columns; }
  double columnX(int column) const { return plot.left + columnWidth() * (column + 0.5); }
  Axis axis(double low, double high, double step) const { return {low, high, step, plot.top, plot.bottom - plot.top}; }
};

Canvas canvasOf(const Geometry& geometry, int columns) {
  Canvas canvas;
  canvas.geometry = geometry;
  canvas.plot = {geometry.left, geometry.top, geometry.width - geometry.right, geometry.top + geometry.plotHeight};
  canvas.columns = columns;
  canvas.board.bounds = {0, 0, geometry.width, 1e6};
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

Box widened(const Box& box, double by) { return {box.left - by, box.top - by, box.right + by, box.bottom + by}; }

bool crossesAStroke(const Canvas& canvas, const Box& box) {
  const Box near = widened(box, CLEARANCE);
  return std::any_of(canvas.strokes.begin(), canvas.strokes.end(),
                     [&](const Segment& stroke) { return crosses(stroke, near); });
}

/// Draws a text whose place the layout has made free; its box is taken.
void placeFixed(Canvas& canvas, const TextBlock& block) {
  canvas.board.taken.push_back(block.box);
  canvas.body += block.element;
}

/// Draws the first of the texts whose box is free, crosses no stroke and lies
/// within `area`, first among those that cover no mark; none when all are taken.
bool placeFirst(Canvas& canvas, const std::vector<TextBlock>& candidates, const Box& area) {
  for (const bool offMarks : {true, false}) {
    for (const TextBlock& block : candidates) {
      if (!contains(area, block.box) || crossesAStroke(canvas, block.box)) continue;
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

/// A line that texts keep clear of, drawn.
void stroke(Canvas& canvas, const std::string& cssClass, const std::string& attributes, const Segment& s) {
  canvas.strokes.push_back(s);
  canvas.body += "<line class=\"" + cssClass + "\"" + attributes + " x1=\"" + num(s.x1) + "\" y1=\"" + num(s.y1) +
                 "\" x2=\"" + num(s.x2) + "\" y2=\"" + num(s.y2) + "\"/>";
}

/// The gridlines and their values left of the plot, the axis's name turned
/// along it, and the frame (whose edges no text crosses).
void gridlines(Canvas& canvas, const Axis& axis, const std::string& label, double fontSize) {
  for (double v = axis.low; v <= axis.high + 1e-9 * (axis.high - axis.low); v += axis.step) {
    const double y = axis.y(v);
    canvas.body += "<line class=\"grid\" x1=\"" + num(canvas.plot.left) + "\" y1=\"" + num(y) + "\" x2=\"" +
                   num(canvas.plot.right) + "\" y2=\"" + num(y) + "\"/>";
    const double room = label.empty() ? canvas.plot.left - 8 : canvas.plot.left - 8 - lineHeight(fontSize);
    placeFixed(canvas, textBlock("tick", "", fontSize, canvas.plot.left - 5, y + 0.35 * fontSize, Anchor::End,
                                 {num(v)}, room, 0));
  }
  if (!label.empty()) {
    const double middle = (canvas.plot.top + canvas.plot.bottom) / 2, x = TEXT_ASCENT * fontSize + 1;
    const FittedLine line = fitLine(label, fontSize, canvas.plot.bottom - canvas.plot.top);
    canvas.body += "<text class=\"axis-label\" x=\"" + num(x) + "\" y=\"" + num(middle) + "\" font-size=\"" +
                   num(fontSize) + "\" text-anchor=\"middle\" transform=\"rotate(-90 " + num(x) + " " + num(middle) +
                   ")\"" + lengthAttributes(line) + ">" + htmlText(line.text) + "</text>";
    canvas.board.taken.push_back({x - TEXT_ASCENT * fontSize, middle - line.width / 2, x + TEXT_DESCENT * fontSize,
                                  middle + line.width / 2});
  }
  const Box& p = canvas.plot;
  canvas.body += "<rect class=\"frame\" x=\"" + num(p.left) + "\" y=\"" + num(p.top) + "\" width=\"" +
                 num(p.right - p.left) + "\" height=\"" + num(p.bottom - p.top) + "\"/>";
  for (const Segment& edge : {Segment{p.left, p.top, p.right, p.top}, Segment{p.right, p.top, p.right, p.bottom},
                              Segment{p.left, p.bottom, p.right, p.bottom}, Segment{p.left, p.top, p.left, p.bottom}})
    canvas.strokes.push_back(edge);
}

/// The names under the columns, each within its column (a name too wide wraps at its blanks).
void columnLabels(Canvas& canvas, const std::vector<std::string>& names, double fontSize) {
  const double room = canvas.columnWidth() - 3;
  for (int i = 0; i < canvas.columns; ++i) {
    std::vector<std::string> lines = wrapWords(names[i], room, fontSize, 3, false);
    if (lines.empty()) lines.push_back("");
    placeFixed(canvas, textBlock("short-name", "", fontSize, canvas.columnX(i), canvas.plot.bottom + 4 +
                                 TEXT_ASCENT * fontSize, Anchor::Middle, lines, room, lineHeight(fontSize)));
  }
}

/// A note in a column where a series has no value: "no answers", and the
/// series it concerns when there are several.
void gapNote(Canvas& canvas, int column, const std::string& attributes, const std::vector<std::string>& which,
             double fontSize, const std::string& words = "no answers") {
  const double room = canvas.columnWidth() - 2;
  std::string joined;
  for (const std::string& name : which) joined += (joined.empty() ? "" : ", ") + name;
  std::vector<std::string> lines = wrapWords(words, room, fontSize, 3, false);
  for (const std::string& line : wrapWords(joined, room, fontSize, 3, false)) lines.push_back(line);
  const double step = lineHeight(fontSize);
  const double y = (canvas.plot.top + canvas.plot.bottom) / 2 - static_cast<double>(lines.size() - 1) * step / 2;
  std::vector<TextBlock> candidates;
  // Down the column from its middle, then up, until a free place is found.
  for (double shift = 0; shift < (canvas.plot.bottom - canvas.plot.top) / 2; shift += 6)
    for (const double offset : {shift, -shift})
      candidates.push_back(textBlock("gap", attributes, fontSize, canvas.columnX(column), y + offset, Anchor::Middle,
                                     lines, room, step));
  placeFirst(canvas, candidates, canvas.plot);
}

/// A point of a series, and its value as the chart shows it.
struct Point {
  double x, y;
  std::string value;
};

/// A series of points at the given places: the line joining neighbours (a gap
/// breaks it; its pieces are strokes that texts keep clear of) and the marks.
std::vector<std::optional<Point>> drawSeries(Canvas& canvas, const std::vector<std::optional<double>>& values,
                                             const std::vector<double>& xs, const Axis& axis,
                                             const std::string& markAttribute, const std::vector<std::string>& markNames,
                                             const std::string& lineClass, bool square, int decimals, double size = 4) {
  std::vector<std::optional<Point>> points;
  std::string path;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!values[i]) {
      points.emplace_back();
      continue;
    }
    const Point point{xs[i], axis.y(*values[i]), fixedNumber(static_cast<float>(*values[i]), decimals)};
    if (i > 0 && points.back()) {
      path += "M" + num(points.back()->x) + " " + num(points.back()->y) + "L" + num(point.x) + " " + num(point.y);
      canvas.strokes.push_back({points.back()->x, points.back()->y, point.x, point.y});
    }
    points.push_back(point);
  }
  if (!path.empty()) canvas.body += "<path class=\"" + lineClass + "\" d=\"" + path + "\"/>";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!points[i]) continue;
    const Point& p = *points[i];
    canvas.marks.push_back({p.x - size, p.y - size, p.x + size, p.y + size});
    const std::string attribute =
        markNames.empty() ? "" : " " + markAttribute + "=\"" + htmlText(markNames[i]) + "\"";
    if (square) {
      canvas.body += "<rect class=\"mark\"" + attribute + " data-value=\"" + p.value + "\" x=\"" +
                     num(p.x - size * 0.875) + "\" y=\"" + num(p.y - size * 0.875) + "\" width=\"" + num(size * 1.75) +
                     "\" height=\"" + num(size * 1.75) + "\"/>";
    } else {
      canvas.body += "<circle class=\"mark\"" + attribute + " data-value=\"" + p.value + "\" cx=\"" + num(p.x) +
                     "\" cy=\"" + num(p.y) + "\" r=\"" + num(size) + "\"/>";
    }
  }
  return points;
}

std::vector<double> columnPlaces(const Canvas& canvas) {
  std::vector<double> xs;
  for (int i = 0; i < canvas.columns; ++i) xs.push_back(canvas.columnX(i));
  return xs;
}

/// The value beside each mark: above and to the right where that is free,
/// else at the first free place around the mark, never across a line or the
/// frame; left out when none is (the table below the chart holds every value).
void valueLabels(Canvas& canvas, const std::vector<std::optional<Point>>& points) {
  const Box area{canvas.plot.left, 0, canvas.geometry.width, canvas.plot.bottom};
  for (const std::optional<Point>& point : points) {
    if (!point) continue;
    const double x = point->x, y = point->y;
    std::vector<TextBlock> candidates;
    auto add = [&](double atX, double atY, Anchor anchor) {
      candidates.push_back(textBlock("value", "", FONT, atX, atY, anchor, {point->value}, 1e9, 0));
    };
    // Near the mark first, then a little further off.
    for (const double d : {6.0, 11.0, 17.0, 24.0, 32.0}) {
      const double above = y - d, below = y + d + TEXT_ASCENT * FONT;
      add(x + d - 1, above, Anchor::Start);
      add(x - d + 1, above, Anchor::End);
      add(x + d - 1, below, Anchor::Start);
      add(x - d + 1, below, Anchor::End);
      add(x, above - 2, Anchor::Middle);
      add(x, below + 2, Anchor::Middle);
      add(x + d + 2, y + 0.35 * FONT, Anchor::Start);
      add(x - d - 2, y + 0.35 * FONT, Anchor::End);
    }
    placeFirst(canvas, candidates, area);
  }
}

/// Names in the room right of the plot, each as near the height it names as
/// the others leave it, joined to that height by a thin line.
void endNames(Canvas& canvas, const std::vector<std::tuple<double, double, std::string>>& names) {
  const double height = lineHeight(FONT), room = canvas.geometry.width - canvas.plot.right - 8;
  std::vector<double> wanted;
  for (const auto& [fromX, y, name] : names) wanted.push_back(y - height / 2);
  const std::vector<double> tops = spreadApart(wanted, height, 2, canvas.plot.bottom + 8);
  const double x = canvas.plot.right + 6;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto& [fromX, y, name] = names[i];
    const double centre = tops[i] + height / 2;
    canvas.body += "<path class=\"leader\" d=\"M" + num(fromX + 5) + " " + num(y) + "L" + num(x - 2) + " " +
                   num(centre) + "\"/>";
    placeFixed(canvas, textBlock("line-name", "", FONT, x, tops[i] + TEXT_ASCENT * FONT, Anchor::Start, {name}, room, 0));
  }
}

/// A legend entry: a stroke of a series' line (and its mark), or a patch of a
/// shading, then its name.
struct LegendEntry {
  std::string cssClass;
  std::string mark;  ///< "circle", "square", "patch" (a shaded box) or "" for a line alone
  std::string name;
};

/// The legend in rows below everything drawn so far, entries side by side as they fit.
void legend(Canvas& canvas, const std::vector<LegendEntry>& entries) {
  double top = canvas.bottom;
  for (const Box& box : canvas.board.taken) top = std::max(top, box.bottom);
  const double width = canvas.geometry.width, swatch = 30, rowHeight = lineHeight(FONT) + 4;
  const double maxText = width - 16 - swatch - 4;
  double x = 8, y = top + 8 + TEXT_ASCENT * FONT;
  for (const LegendEntry& entry : entries) {
    const FittedLine line = fitLine(entry.name, FONT, maxText);
    const double entryWidth = swatch + 4 + line.width;
    if (x > 8 && x + entryWidth > width - 8) {
      x = 8;
      y += rowHeight;
    }
    const double middle = y - 0.35 * FONT;
    if (entry.mark == "patch") {
      canvas.body += "<rect class=\"" + entry.cssClass + " patch\" x=\"" + num(x) + "\" y=\"" + num(middle - 6) +
                     "\" width=\"" + num(swatch) + "\" height=\"12\"/>";
    } else {
      canvas.body += "<line class=\"" + entry.cssClass + "\" x1=\"" + num(x) + "\" y1=\"" + num(middle) + "\" x2=\"" +
                     num(x + swatch) + "\" y2=\"" + num(middle) + "\"/>";
    }
    if (entry.mark == "circle")
      canvas.body += "<circle class=\"mark\" cx=\"" + num(x + swatch / 2) + "\" cy=\"" + num(middle) + "\" r=\"3\"/>";
    else if (entry.mark == "square")
      canvas.body += "<rect class=\"mark\" x=\"" + num(x + swatch / 2 - 3) + "\" y=\"" + num(middle - 3) +
                     "\" width=\"6\" height=\"6\"/>";
    placeFixed(canvas, textBlock("legend", "", FONT, x + swatch + 4, y, Anchor::Start, {line.text}, maxText, 0));
    x += entryWidth + 16;
  }
}

/// The whole SVG element: as tall as its lowest text or drawing, and a margin.
std::string finish(const Canvas& canvas, const std::string& cssClass, const std::string& title,
                   const std::string& attributes = "") {
  double bottom = canvas.bottom;
  for (const Box& box : canvas.board.taken) bottom = std::max(bottom, box.bottom);
  const double height = std::ceil(bottom + 6);
  return "<svg class=\"" + cssClass + "\"" + attributes + " viewBox=\"0 0 " + num(canvas.geometry.width) + " " +
         num(height) + "\" role=\"img\" xmlns=\"http://www.w3.org/2000/svg\"><title>" + htmlText(title) + "</title>" +
         canvas.body + "</svg>";
}

std::vector<std::string> subscaleShortNames() {
  return std::vector<std::string>(SCALE_SHORT_NAMES.begin(), SCALE_SHORT_NAMES.begin() + core::SUBSCALE_COUNT);
}

std::string seriesClass(int index) { return "series-line series-" + std::to_string(index % 5); }

std::optional<double> wide(const std::optional<float>& value) {
  return value ? std::optional<double>(*value) : std::nullopt;
}

/// One subject's chart of a value per subscale: the profile or the T-scores.
/// `before` draws what lies under the series (the T bands and the case line).
template <typename Before>
std::string subscaleChart(const std::vector<std::optional<double>>& values, const std::vector<std::string>& gapWords,
                          const Axis& range, const std::string& cssClass, const std::string& title,
                          const std::string& axisLabel, bool square, int decimals, Before before) {
  Canvas canvas = canvasOf(SUBSCALES, core::SUBSCALE_COUNT);
  const Axis axis = canvas.axis(range.low, range.high, range.step);
  const std::vector<LegendEntry> entries = before(canvas, axis);
  gridlines(canvas, axis, axisLabel, FONT);
  columnLabels(canvas, subscaleShortNames(), FONT);
  const std::vector<std::string> names = subscaleShortNames();
  const auto points =
      drawSeries(canvas, values, columnPlaces(canvas), axis, "data-scale", names, "profile-line", square, decimals);
  for (int i = 0; i < core::SUBSCALE_COUNT; ++i)
    if (!values[i]) gapNote(canvas, i, " data-scale=\"" + names[i] + "\"", {}, FONT, gapWords[i]);
  valueLabels(canvas, points);
  if (!entries.empty()) legend(canvas, entries);
  return finish(canvas, cssClass, title);
}

/// A step of gridlines that gives at most eight of them over the range: 10,
/// 20, 25, 50, 100, ...
double niceStep(double span) {
  for (double decade = 10;; decade *= 10)
    for (const double factor : {1.0, 2.0, 2.5, 5.0})
      if (span / (decade * factor) <= 8) return decade * factor;
}

/// The T axis: 20 to 80, widened to the lowest and the highest T and the case
/// threshold, on whole steps.
Axis tScoreRange(const std::vector<std::optional<double>>& t, double caseT) {
  double low = 20, high = 80;
  for (const auto& value : t) {
    if (!value) continue;
    low = std::min(low, *value);
    high = std::max(high, *value);
  }
  low = std::min(low, caseT);
  high = std::max(high, caseT);
  const double step = niceStep(high - low);
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step, 0, 0};
}

// The words of a subscale's gap: a scale with answers but too few of them for
// --min-answered is not one without answers.
std::vector<std::string> gapWordsOf(const SubjectScores& scores) {
  std::vector<std::string> words;
  for (int i = 0; i < core::SUBSCALE_COUNT; ++i)
    words.emplace_back(scores.scales[i].answered > 0 && !scores.scales[i].mean ? "too few answered" : "no answers");
  return words;
}

}  // namespace

std::string profileChart(const SubjectScores& scores, const ScoringKey&) {
  std::vector<std::optional<double>> means;
  for (int i = 0; i < core::SUBSCALE_COUNT; ++i) means.push_back(wide(scores.scales[i].mean));
  return subscaleChart(means, gapWordsOf(scores), Axis{0, 4, 1, 0, 0}, "profile", "Profile of the nine subscale means, 0 to 4",
                       "mean (0 to 4)", false, 2, [](Canvas&, const Axis&) { return std::vector<LegendEntry>{}; });
}

std::string tScoreChart(const SubjectScores& scores, const ScoringKey&, float caseT) {
  std::vector<std::optional<double>> t;
  for (int i = 0; i < core::SUBSCALE_COUNT; ++i) t.push_back(wide(scores.scales[i].t));
  // The T-scores of the GSI and ADD are not drawn, but the axis reaches them too, so
  // that the chart's scale reads as the table's.
  std::vector<std::optional<double>> all = t;
  all.push_back(wide(scores.gsiT));
  all.push_back(wide(scores.scales[SCALE_COUNT - 1].t));
  const Axis range = tScoreRange(all, caseT);
  const std::string threshold = shortestNumber(caseT);
  auto bands = [&](Canvas& canvas, const Axis& axis) {
    // The bands 60 to 70 and above 70, and the case threshold: each named in
    // the legend, so that they read without colour.
    const Box& p = canvas.plot;
    auto band = [&](const char* cssClass, double from, double to) {
      if (to <= axis.low || from >= axis.high) return;
      canvas.body += std::string("<rect class=\"") + cssClass + "\" x=\"" + num(p.left) + "\" y=\"" + num(axis.y(to)) +
                     "\" width=\"" + num(p.right - p.left) + "\" height=\"" + num(axis.y(from) - axis.y(to)) + "\"/>";
    };
    band("band-high", 60, 70);
    band("band-top", 70, axis.high);
    const double y = axis.y(caseT);
    stroke(canvas, "case-line", " data-value=\"" + threshold + "\"", {p.left, y, p.right, y});
    return std::vector<LegendEntry>{{"band-high", "patch", "T 60 to 70"},
                                    {"band-top", "patch", "T above 70"},
                                    {"case-line", "", "case threshold: T " + threshold}};
  };
  return subscaleChart(t, gapWordsOf(scores), range, "t-profile",
                       "T-scores of the nine subscales, " + num(range.low) + " to " + num(range.high) +
                           ", the case threshold at T " + threshold,
                       "T-score", true, 1, bands);
}

namespace {

/// The day number of an ISO date (a field as isoDateOf reads it), or none.
std::optional<long> dayNumber(const std::string& text) {
  const std::string date = isoDateOf(text);
  if (date.empty()) return std::nullopt;
  const auto digits = [&](std::size_t from, std::size_t count) {
    long n = 0;
    for (std::size_t i = from; i < from + count; ++i) n = n * 10 + (date[i] - '0');
    return n;
  };
  const CivilDate civil{digits(0, 4), static_cast<int>(digits(5, 2)), static_cast<int>(digits(8, 2))};
  return static_cast<long>(dayOfCivilDate(civil));
}

}  // namespace

std::vector<std::string> administrationDates(const Progress& p) {
  std::vector<std::string> dates;
  for (std::size_t i = 0; i < p.labels.size(); ++i) {
    const std::string date = isoDateOf(p.labels[i]);
    dates.push_back(!date.empty() ? date : i < p.dates.size() ? p.dates[i] : std::string());
  }
  return dates;
}

namespace {

/// The administrations' days, when each has a date, in order, and the last
/// is later than the first; else none.
std::optional<std::vector<long>> visitDays(const Progress& p) {
  std::vector<long> days;
  for (const std::string& date : administrationDates(p)) {
    const auto day = dayNumber(date);
    if (!day) return std::nullopt;
    days.push_back(*day);
  }
  if (days.size() < 2 || days.back() <= days.front() || !std::is_sorted(days.begin(), days.end())) return std::nullopt;
  return days;
}

/// Where each administration stands across a panel: by its date when the
/// labels are dates, else evenly.
std::vector<double> visitPlaces(const Progress& p, double left, double right) {
  const std::size_t k = p.labels.size();
  const double inset = 10, from = left + inset, span = right - left - 2 * inset;
  std::vector<double> xs;
  if (const auto days = visitDays(p)) {
    for (const long day : *days)
      xs.push_back(from + span * static_cast<double>(day - days->front()) /
                              static_cast<double>(days->back() - days->front()));
    return xs;
  }
  for (std::size_t i = 0; i < k; ++i)
    xs.push_back(k == 1 ? (left + right) / 2 : from + span * static_cast<double>(i) / static_cast<double>(k - 1));
  return xs;
}

/// One panel of the progress: a scale's mean at each administration on 0 to 4,
/// its name and its first and last value above, the administrations' numbers below.
std::string progressPanel(const Progress& p, int row, const std::vector<double>& xs) {
  const ScaleProgress& s = p.scales[row];
  Canvas canvas = canvasOf(PANEL, 1);
  const Axis axis = canvas.axis(0, 4, 1);
  gridlines(canvas, axis, "", FONT_PANEL);
  const int k = static_cast<int>(s.means.size());
  std::vector<std::optional<double>> values;
  std::vector<std::string> numbers;
  for (int a = 0; a < k; ++a) {
    values.push_back(wide(s.means[a]));
    numbers.push_back(std::to_string(a + 1));
  }
  const bool gsi = row == PROGRESS_GSI;
  drawSeries(canvas, values, xs, axis, "data-administration", numbers, gsi ? "gsi-line" : "profile-line", false, 2, 3.5);
  // The title: the scale, and its first and last value.
  std::string title = s.name;
  if (k > 1) {
    auto shown = [](const std::optional<float>& mean) { return mean ? fixedNumber(*mean, 2) : std::string("n/a"); };
    title += "  " + shown(s.means.front()) + " \u2192 " + shown(s.means.back());
  }
  placeFixed(canvas, textBlock(gsi ? "panel-title gsi" : "panel-title", "", FONT_PANEL, 4, 6 + TEXT_ASCENT * FONT_PANEL,
                               Anchor::Start, {title}, PANEL.width - 8, 0));
  // The administrations' numbers under their places, spread apart where visits lie close.
  std::vector<double> wanted;
  const double numberWidth = textWidth(std::to_string(k), FONT_PANEL) + 3;
  for (const double x : xs) wanted.push_back(x - numberWidth / 2);
  const std::vector<double> lefts = spreadApart(wanted, numberWidth, 0, PANEL.width);
  for (int a = 0; a < k; ++a) {
    canvas.body += "<line class=\"tick-mark\" x1=\"" + num(xs[a]) + "\" y1=\"" + num(canvas.plot.bottom) +
                   "\" x2=\"" + num(xs[a]) + "\" y2=\"" + num(canvas.plot.bottom + 3) + "\"/>";
    placeFixed(canvas, textBlock("visit", "", FONT_PANEL, lefts[a] + numberWidth / 2,
                                 canvas.plot.bottom + 4 + TEXT_ASCENT * FONT_PANEL, Anchor::Middle, {numbers[a]},
                                 numberWidth, 0));
  }
  // A note where the mean is missing, at its administration's place.
  for (int a = 0; a < k; ++a) {
    if (s.means[a]) continue;
    const double room = std::max(xs[a] - canvas.plot.left, canvas.plot.right - xs[a]);
    std::vector<TextBlock> candidates;
    for (double shift = 0; shift < PANEL.plotHeight / 2; shift += 6)
      for (const double offset : {shift, -shift})
        for (const Anchor anchor : {Anchor::Middle, Anchor::Start, Anchor::End})
          candidates.push_back(textBlock("gap", " data-administration=\"" + numbers[a] + "\"", FONT_PANEL, xs[a],
                                         canvas.plot.top + PANEL.plotHeight / 2 + offset, anchor, {"n/a"}, room, 0));
    placeFirst(canvas, candidates, canvas.plot);
  }
  return finish(canvas, "panel", s.name + " (" + s.fullName + ") at each administration, 0 to 4",
                " data-scale=\"" + s.name + "\"");
}

}  // namespace

std::string progressChart(const Progress& p) {
  const std::vector<double> xs = visitPlaces(p, PANEL.left, PANEL.width - PANEL.right);
  std::string out = "<div class=\"panels\">";
  for (int row = 0; row < core::SUBSCALE_COUNT; ++row) out += progressPanel(p, row, xs);
  out += progressPanel(p, PROGRESS_GSI, xs);
  return out + "</div>";
}

bool placedByDate(const Progress& p) { return visitDays(p).has_value(); }

std::string overlayChart(const Progress& p) {
  const int k = static_cast<int>(p.labels.size());
  Canvas canvas = canvasOf(OVERLAY, core::SUBSCALE_COUNT);
  const Axis axis = canvas.axis(0, 4, 1);
  gridlines(canvas, axis, "mean (0 to 4)", FONT);
  std::vector<std::string> shortNames;
  for (int row = 0; row < core::SUBSCALE_COUNT; ++row) shortNames.push_back(p.scales[row].name);
  columnLabels(canvas, shortNames, FONT);
  // The cut-off of each subscale, a short line across its column where it lies on the axis.
  bool cutoffs = false;
  for (int row = 0; row < core::SUBSCALE_COUNT; ++row) {
    const auto& cutoff = p.scales[row].cutoff;
    if (!cutoff || cutoff->value < axis.low || cutoff->value > axis.high) continue;
    const double x = canvas.columnX(row), half = canvas.columnWidth() * 0.4, y = axis.y(cutoff->value);
    stroke(canvas, "cutoff", " data-scale=\"" + p.scales[row].name + "\" data-value=\"" + fixedNumber(cutoff->value, 2) + "\"",
           {x - half, y, x + half, y});
    cutoffs = true;
  }
  std::vector<std::tuple<double, double, std::string>> gsiNames;
  std::vector<LegendEntry> entries;
  const std::vector<double> xs = columnPlaces(canvas);
  for (int a = 0; a < k; ++a) {
    std::vector<std::optional<double>> values;
    for (int row = 0; row < core::SUBSCALE_COUNT; ++row) values.push_back(wide(p.scales[row].means[a]));
    canvas.body += "<g class=\"administration\" data-administration=\"" + std::to_string(a + 1) + "\">";
    drawSeries(canvas, values, xs, axis, "data-scale", shortNames, seriesClass(a), a % 2 == 1, 2);
    // The GSI as a level line across the profile.
    if (const auto& gsi = p.scales[PROGRESS_GSI].means[a]) {
      const double y = axis.y(*gsi);
      stroke(canvas, "gsi-level " + seriesClass(a), " data-value=\"" + fixedNumber(*gsi, 2) + "\"",
             {canvas.plot.left, y, canvas.plot.right, y});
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
    gapNote(canvas, row, " data-scale=\"" + p.scales[row].name + "\"", missing, FONT);
  }
  endNames(canvas, gsiNames);
  if (cutoffs) entries.push_back({"cutoff", "", "cut-off c between the clinical and the normal group"});
  legend(canvas, entries);
  return finish(canvas, "profiles", "The profile of each administration, overlaid, with its GSI");
}

}  // namespace batch
