#include <gtest/gtest.h>

#include "batch/compare.h"
#include "batch/charts.h"
#include "batch/html_report.h"
#include "batch/verify.h"
#include "support/sheets.h"

namespace batch {
namespace {

using core::NULL_SCORE;

using testing_support::sheetOf;

TEST(DifferingItems, ComparesAsStored) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, float>> first, second;
    std::string table;
  };
  const Case cases[] = {
      {"same", {}, {}, "The entries agree on all 90 items.\n"},
      {"one item", {}, {{12, 3}}, "  item 12: 2  |  3\nThe entries differ at 1 of 90 items.\n"},
      {"unanswered against 0", {{5, NULL_SCORE}}, {{5, 0}}, "  item  5: unanswered  |  0\nThe entries differ at 1 of 90 items.\n"},
      {"2 against 2.0", {{7, 2.0f}}, {{7, 2}}, "The entries agree on all 90 items.\n"},
      {"both unanswered", {{9, NULL_SCORE}}, {{9, NULL_SCORE}}, "The entries agree on all 90 items.\n"},
  };
  for (const Case& c : cases) {
    core::ScoreSheet a = sheetOf(2), b = sheetOf(2);
    for (auto [item, value] : c.first) a[item] = value;
    for (auto [item, value] : c.second) b[item] = value;
    const std::string out = tableDifferences(differingItems(a, b), "A", "B");
    EXPECT_EQ(out, "first:  A\nsecond: B\n" + c.table) << c.name;
  }
  core::ScoreSheet a = sheetOf(2), b = sheetOf(2);
  a[5] = NULL_SCORE;
  b[90] = 1.5f;
  const auto differences = differingItems(a, b);
  EXPECT_EQ(csvDifferences(differences), "item,first,second\r\n5,,2\r\n90,2,1.5\r\n");
  EXPECT_EQ(jsonDifferences(differences),
            "{\"item\":5,\"first\":null,\"second\":2}\n{\"item\":90,\"first\":2,\"second\":1.5}\n");
}

TEST(CompareAdministrations, ChangeDirectionAndReliableChange) {
  const ScoringKey key = loadScoringKey();
  std::vector<SubjectScores> administrations;
  for (float value : {2.0f, 1.0f, 1.0f}) {
    core::ScoreSheet sheet = sheetOf(value);
    if (value == 1.0f) sheet[key.items[5][0]] = 4;  // HOS in the later ones: (4 + 5) / 6 = 1.5
    administrations.push_back(scoreSubject(sheet, key, ScoringRules{}));
  }
  administrations[1].scales[1].mean.reset();  // OC missing in the middle
  NormTable norms;
  for (int i = 0; i <= GSI_NORM; ++i) norms.scales[i] = Norm{1, 0.5f, std::nullopt};
  norms.scales[0]->reliability = 0.875f;  // SEdiff 0.25
  norms.scales[5]->reliability = 0.875f;
  const Progress p = compareAdministrations(administrations, key, ChangeNorms{norms, {}, {}});
  ASSERT_EQ(p.scales.size(), static_cast<std::size_t>(COMPARE_ROWS));
  EXPECT_EQ(p.scales[0].name, "SOM");
  EXPECT_EQ(p.scales[0].change, -1.0f);
  EXPECT_EQ(directionOf(p.scales[0]), "down");
  EXPECT_FLOAT_EQ(*p.scales[0].rci, -4.0f);
  EXPECT_TRUE(isReliable(p.scales[0]));
  EXPECT_FLOAT_EQ(*p.scales[5].change, -0.5f);
  EXPECT_FLOAT_EQ(*p.scales[5].rci, -2.0f);
  EXPECT_FALSE(p.scales[1].rci.has_value()) << "no reliability, no RCI";
  EXPECT_FALSE(p.scales[1].means[1].has_value());
  EXPECT_EQ(p.scales[PROGRESS_GSI].name, "GSI");
  EXPECT_EQ(p.scales[PROGRESS_GSI].t[0], 70.0f);
}

TEST(OrderedBefore, NumbersThenDatesThenText) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"9", "10", true},          {"10", "9", false},           {"10", "100", true},
      {"2.5", "10", true},        {" 3 ", "12", true},          {"10", "10", false},
      {"2025-12-24", "2026-01-05", true}, {"2026-01-05", "2026-01-05T09:30", true},
      {"2026-01-05 18:00", "2026-01-05T09:30", true},  // a blank before the T: only the text decides at one date
      {"12", "2025-01-01", true},  {"2025-01-01", "baseline", true}, {"2026-13-01", "2026-02-01", false},
      {"week a", "week b", true}, {"Week b", "week a", true},
  };
  for (auto [a, b, before] : cases) EXPECT_EQ(orderedBefore(a, b), before) << '"' << a << "\" before \"" << b << '"';
}

TEST(HtmlReport, EscapesAHostileCode) {
  const ScoringKey key = loadScoringKey();
  SubjectScores scores = scoreSubject(sheetOf(1), key, ScoringRules{});
  scores.subject = "<script>alert('x')</script>&amp;";
  scores.source = "\"><img src=x onerror=alert(1)>";
  const std::string html = htmlSubject(scores, key, FormatSettings{});
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;amp;"), std::string::npos);
  EXPECT_NE(html.find("&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
}

TEST(HtmlReport, AMissingMeanIsAGapNeverZero) {
  const ScoringKey key = loadScoringKey();
  core::ScoreSheet sheet = sheetOf(2);
  for (int item : key.items[3]) sheet[item] = NULL_SCORE;  // DEP
  const std::string chart = profileChart(scoreSubject(sheet, key, ScoringRules{}), key);
  EXPECT_NE(chart.find("<text class=\"gap\" data-scale=\"DEP\""), std::string::npos);
  EXPECT_EQ(chart.find("class=\"mark\" data-scale=\"DEP\""), std::string::npos);
  std::size_t marks = 0;
  for (std::size_t at = chart.find("class=\"mark\""); at != std::string::npos; at = chart.find("class=\"mark\"", at + 1))
    ++marks;
  EXPECT_EQ(marks, 8u);
}

}  // namespace
}  // namespace batch
