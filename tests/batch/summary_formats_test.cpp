/*
 * Scores a few made-up subjects, gathers them in a sample, summarizes it and compares exact pieces
 * of the text that each format makes of the summary lines. The tests pin down rounding, line ends,
 * column widths and attribute order, so a change of layout shows up here. They also fix how a
 * missing value looks: an empty field in CSV, null in JSON, blank or n/a in the table, and a chart
 * without bars in HTML. The histogram test skips the scoring and builds its line by hand.
 */
#include "batch/formats/summary_formats.h"

#include <gtest/gtest.h>

namespace batch {
namespace {

// Three subjects: every answer 1, 2 and then 4 but for item 1 unanswered.
std::vector<SummaryLine> threeSubjects(const ScoringKey& key) {
  SampleStatistics sample = startSample(key);
  for (float value : {1.0f, 2.0f, 4.0f}) {
    core::ScoreSheet sheet{};
    // Items are numbered from 1, so the loop takes in ITEM_COUNT itself.
    for (int item = 1; item <= core::ITEM_COUNT; ++item) sheet[item] = value;
    // The gap leaves the third subject's SOM mean at 4, as the other items are all 4, but lowers
    // the PST to 89 and takes the subject out of SOM's alpha.
    if (value == 4) sheet[1] = core::NULL_SCORE;
    addSubject(sample, scoreSubject(sheet, key, {}), sheet);
  }
  return summarize(sample);
}

TEST(FormatSummary, CsvAndJson) {
  const ScoringKey key = loadScoringKey();
  const std::vector<SummaryLine> lines = threeSubjects(key);
  // SOM means 1 2 4: mean 7/3, deviations -4/3 -1/3 5/3, squares 42/9, variance 7/3, SD 1.5275252;
  // alpha over the two complete cases, whose items all move together: 1.
  // PST 90 90 89: mean 89.666664, squares 2/3, variance 1/3, SD 0.57735026; no alpha.
  const std::string csv = csvSummary(lines);
  // Cutting at the next scale's code leaves the header and the SOM row with their CRLFs. If the
  // code is not found, substr gives the whole text and the comparison fails.
  EXPECT_EQ(csv.substr(0, csv.find("OC,")),
            "scale,n,mean,sd,min,max,alpha\r\nSOM,3,2.3333333,1.5275252,1,4,1\r\n");
  EXPECT_NE(csv.find("\r\nPST,3,89.666664,0.57735026,89,90,\r\n"), std::string::npos) << csv;
  const std::string json = jsonSummary(lines);
  // The + 1 keeps the newline in the comparison. Without a newline, npos + 1 wraps to 0 and the
  // piece is empty, which fails too.
  EXPECT_EQ(json.substr(0, json.find('\n') + 1),
            "{\"scale\":\"SOM\",\"n\":3,\"mean\":2.3333333,\"sd\":1.5275252,\"min\":1,\"max\":4,\"alpha\":1}\n");
  EXPECT_NE(json.find("{\"scale\":\"PSDI\",\"n\":3,"), std::string::npos);
  // The search starts at PST, so a null alpha on an earlier line cannot satisfy it.
  EXPECT_NE(json.find("\"alpha\":null}\n", json.find("PST")), std::string::npos) << "PST has no alpha";
}

TEST(FormatSummary, TableForPeople) {
  const ScoringKey key = loadScoringKey();
  const std::string table = tableSummary(threeSubjects(key), key);
  EXPECT_EQ(table.substr(0, table.find("  OC")),
            "  scale                                       n    mean      sd     min     max   alpha\n"
            "  SOM   SOMATIZATION                          3    2.33    1.53    1.00    4.00    1.00\n");
  // The row ends right after the maximum: a missing alpha leaves no padding behind it.
  EXPECT_NE(table.find("\n  PST   POSITIVE SYMPTOM TOTAL                3   89.67    0.58   89.00   90.00\n"),
            std::string::npos)
      << table;
}

TEST(FormatSummary, ScalesWithoutValuesAreNotZero) {
  const ScoringKey key = loadScoringKey();
  // The sample is started but gets no subject, so n is 0 and the statistics have no value.
  const std::vector<SummaryLine> lines = summarize(startSample(key));
  EXPECT_NE(csvSummary(lines).find("\r\nGSI,0,,,,,\r\n"), std::string::npos);
  EXPECT_NE(jsonSummary(lines)
                .find("{\"scale\":\"GSI\",\"n\":0,\"mean\":null,\"sd\":null,\"min\":null,\"max\":null,\"alpha\":null}"),
            std::string::npos);
  EXPECT_NE(tableSummary(lines, key).find("GLOBAL SEVERITY INDEX                 0     n/a     n/a"),
            std::string::npos);
  const std::string html = htmlSummary(lines, key);
  EXPECT_NE(html.find(">no values</text>"), std::string::npos);
  EXPECT_EQ(html.find("<rect class=\"bar\""), std::string::npos) << "no bars without values";
}

// The element of SVG text that ends in the given text and its closing tag.
std::string textElement(const std::string& svg, const std::string& text) {
  // The > before the text and the closing tag after it make the match cover the whole content:
  // "123" is not found inside "1234567".
  const std::size_t end = svg.find(">" + text + "</text>");
  if (end == std::string::npos) return "";
  const std::size_t start = svg.rfind("<text", end);
  // The 8 is one character for the > at end and seven for the closing tag.
  return svg.substr(start, end - start + text.size() + 8);
}

TEST(HistogramChart, CountsTooWideForTheirBarArePressedToIt) {
  SummaryLine line{"SOM", 0, {}, {}, {}, {}, {}, Histogram{0, 4, {5, 123, 1234567, 0, 0, 0, 0, 0}}};
  const std::string svg = histogramChart(line, "SOM SOMATIZATION");
  // Eight bins over 292 units: 36.5 each, 32.5 of room for a count; the third from 14 + 2 * 36.5 = 87, its middle 105.25.
  EXPECT_EQ(textElement(svg, "1234567"),
            "<text class=\"count\" x=\"105.25\" y=\"17\" text-anchor=\"middle\" textLength=\"32.5\" "
            "lengthAdjust=\"spacingAndGlyphs\">1234567</text>");
  EXPECT_EQ(textElement(svg, "123").find("textLength"), std::string::npos) << "a short count keeps its size";
  EXPECT_NE(svg.find("data-count=\"0\""), std::string::npos) << "an empty bin is a bar of no height";
  // Position 6 is right after "<text ", so class has to be the first attribute.
  EXPECT_EQ(textElement(svg, "0").find("class=\"edge\""), 6u) << "0 only as an edge, not as a count";
}

}  // namespace
}  // namespace batch
