/*
 * Tests how batch results are compared, put in order and drawn. Answer sheets filled with one
 * value are either compared item by item and printed, or scored and handed on to the change
 * between administrations, the HTML report and the SVG charts. Order columns are tested two labels
 * at a time through orderedBefore, and as a whole column through orderColumnDates, which gives ISO
 * dates, a refusal, or neither for plain labels. The chart tests read the marks back out of the
 * SVG text with regular expressions, so they depend on the order and spelling of the attributes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "batch/results/compare.h"
#include "batch/read/order_values.h"
#include "batch/read/written_dates.h"
#include "batch/formats/charts.h"
#include "batch/formats/html_report.h"
#include "batch/common/text.h"
#include "batch/formats/difference_formats.h"
#include "batch/results/verify.h"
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
  // Both sheets start with 2 at each item and a case overrides a few, so an empty list stands for
  // an answer of 2 throughout. An unanswered item differs from an answered 0 but agrees with
  // another unanswered one.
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
  // An unanswered score must stay apart from a number in the machine formats too: it is an empty
  // field in CSV and null in JSON. Item 90 checks that the last item is still compared and that a
  // fraction keeps its decimals.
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
  // The first administration has a mean of 2 and the two later ones 1, so a scale left alone
  // changes by 1 - 2 = -1 from first to last. Scale 5 ends at 1.5 and so changes by only -0.5.
  for (float value : {2.0f, 1.0f, 1.0f}) {
    core::ScoreSheet sheet = sheetOf(value);
    if (value == 1.0f) sheet[key.items[5][0]] = 4;  // HOS in the later ones: (4 + 5) / 6 = 1.5
    administrations.push_back(scoreSubject(sheet, key, ScoringRules{}));
  }
  // Only the middle mean goes, so the first and the last could still give a change. The gap itself
  // must come through as a gap in the row's means and not be filled from its neighbours.
  administrations[1].scales[1].mean.reset();  // OC missing in the middle
  NormTable norms;
  // The bound is inclusive because the GSI has its norm at GSI_NORM, after the subscales. No
  // reliability is set here, so a scale that gets none below has no RCI.
  for (int i = 0; i <= GSI_NORM; ++i) norms.scales[i] = Norm{1, 0.5f, std::nullopt};
  // The standard error of the difference is 0.5 * sqrt(2 * (1 - 0.875)) = 0.25. Scale 0 then has
  // an RCI of -1 / 0.25 = -4, and scale 5 one of -0.5 / 0.25 = -2.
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
  // With a norm mean of 1 and a standard deviation of 0.5, the first administration's 2 gives T =
  // 50 + 10 * (2 - 1) / 0.5 = 70.
  EXPECT_EQ(p.scales[PROGRESS_GSI].t[0], 70.0f);
}

TEST(OrderedBefore, NumbersThenDatesThenText) {
  // Across kinds a number comes before a date and a date before text. Blanks around a number are
  // ignored, so " 3 " is 3. 2026-13-01 has no such month, counts as text and therefore does not
  // come before a real date. "Week b" precedes "week a" because a capital sorts before a small
  // letter.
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

TEST(OrderedBefore, LabelsInNaturalOrder) {
  // Runs of digits by the number they write, the rest as text; labels equal that way (J4, J04)
  // by their bytes, so that the order is total whichever row comes first.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"J4", "J14", true},          {"J14", "J4", false},          {"J0", "J4", true},
      {"J7", "J14", true},          {"J21", "J14", false},         {"J14", "J14", false},
      {"week 2", "week 10", true},  {"V2b", "V10a", true},         {"V2a", "V2b", true},
      {"V2", "V2a", true},          {"J", "J0", true},             {"J007", "J8", true},
      {"J04", "J4", true},          {"J4", "J04", false},          {"J99999999999999999999", "J100000000000000000000", true},
      {"J4", "K1", true},           {"1a", "a1", true},            {"M3 D10", "M3 D9", false},
  };
  // J04 and J4 write the same number, so their bytes decide and J04 comes first. The labels of 20
  // and 21 nines and zeros hold numbers too large for 64 bits, so runs of digits cannot be
  // compared by converting them to an integer. In "M3 D10" the first runs are equal and the second
  // decides, 10 after 9.
  for (auto [a, b, before] : cases) EXPECT_EQ(orderedBefore(a, b), before) << '"' << a << "\" before \"" << b << '"';
  std::vector<std::string> days{"J28", "J4", "J14", "J0", "J21", "J7"};
  // std::sort needs a strict order, in which no label comes before itself; the case of J14 against
  // J14 above holds orderedBefore to that.
  std::sort(days.begin(), days.end(), [](const auto& a, const auto& b) { return orderedBefore(a, b); });
  EXPECT_EQ(days, (std::vector<std::string>{"J0", "J4", "J7", "J14", "J21", "J28"}));
}

// Labels put in order by their letters, which need not be the visits' order, are told apart
// from those that a number or a date orders.
TEST(OrderedBefore, ByLettersAloneOnlyWhereWordsDiffer) {
  // The result is true only where differing words decide the order, and a difference in capitals
  // counts as one ("Visit 2" and "visit 1"). It is false where a number or a date decides, where
  // one label merely goes on with a number ("week" and "week 2"), and where the two are equal.
  // Blanks at the ends do not count, so " T0" and "T1 " differ by number alone.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"post", "pre", true},        {"after", "before", true}, {"intake", "week6", true},
      {"Visit 2", "visit 1", true}, {"J4", "J14", false},      {"week 2", "week 10", false},
      {"V1", "V2", false},          {"week", "week 2", false}, {"2", "10", false},
      {"2026-01-05", "2026-02-01", false}, {"pre", "pre", false}, {" T0", "T1 ", false},
  };
  for (auto [a, b, letters] : cases) EXPECT_EQ(orderedByLetters(a, b), letters) << a << " / " << b;
}

TEST(OrderColumnDates, OneFormOfDatesReadAsIso) {
  using V = std::vector<std::string>;
  const DateOrder unset = DateOrder::Unset, dmy = DateOrder::DayMonthYear, mdy = DateOrder::MonthDayYear;
  struct Case {
    V values;
    DateOrder order;
    bool dates;
    V iso;
  };
  // One telling date settles the whole column: 25/12/2025 can only be day first, so 03/01/2026
  // beside it is 3 January. Where none tells, the given order decides, and 03/04/2026 is 4 March
  // under mdy but 3 April under dmy. Dates with the year first ignore that setting. An empty field
  // stays empty in its place, so that iso keeps one entry for each row.
  const Case cases[] = {
      // dd.mm.yyyy visits, which sort wrongly as text (05.01 before 20.12 of the year before)
      {{"20.12.2025", "05.01.2026", " 3.2.2026 ", ""}, unset, true, {"2025-12-20", "2026-01-05", "2026-02-03", ""}},
      {{"2026-01-05", "2025-12-24T09:30"}, unset, true, {"2026-01-05", "2025-12-24T09:30"}},
      {{"25/12/2025", "03/01/2026"}, unset, true, {"2025-12-25", "2026-01-03"}},  // a day above 12: day first
      {{"12/25/2025", "1/3/2026"}, unset, true, {"2025-12-25", "2026-01-03"}},    // a month above 12 second: mdy
      {{"03/04/2026", "04/03/2026"}, mdy, true, {"2026-03-04", "2026-04-03"}},
      {{"03/04/2026", "04/03/2026"}, dmy, true, {"2026-04-03", "2026-03-04"}},
      {{"29.02.2024"}, unset, true, {"2024-02-29"}},
      {{"2026/02/23", "2026/1/12", ""}, unset, true, {"2026-02-23", "2026-01-12", ""}},  // the year first
      {{"2026/02/03", "2026/03/02"}, mdy, true, {"2026-02-03", "2026-03-02"}},
      // not a date column, and no dates to misorder: labels, one date among labels, no date at all
      {{"05.01.2026", "baseline"}, unset, false, {}},
      {{"05.01.2026x"}, unset, false, {}},
      {{"J0", "J4"}, unset, false, {}},
      {{"1.2.3", "1.2.10", "v2-1-1"}, unset, false, {}},
      {{"", " "}, unset, false, {}},
  };
  for (const Case& c : cases) {
    const OrderColumnDates got = orderColumnDates(c.values, c.order, "visit");
    EXPECT_EQ(got.dates, c.dates) << c.values[0];
    // No case here may be refused. A column with neither dates nor a refusal is one of plain
    // labels.
    EXPECT_EQ(got.refusal, "") << c.values[0];
    if (c.dates) {
      EXPECT_EQ(got.iso, c.iso) << c.values[0];
    }
  }
}

TEST(OrderColumnDates, SlashedDatesOfNoKnownOrderAreRefused) {
  // No part that could be a month is above 12 in either date, so 03/04/2026 may be 3 April or 4
  // March. The empty field between them must not hide that. The message quotes the first date and
  // names both settings that would resolve it.
  const OrderColumnDates got = orderColumnDates({"03/04/2026", "", "12/01/2026"}, DateOrder::Unset, "visit");
  EXPECT_FALSE(got.dates);
  EXPECT_EQ(got.refusal, "the order column \"visit\" holds dates such as 03/04/2026 whose day and month cannot be told "
                         "apart; give --date-order=dmy or --date-order=mdy");
}

// Dates that are not read as one form would be ordered as text, the change pointing the wrong
// way without a word: two forms, a form not read (dashes, two-digit years, month names, year
// first with dots), no such day, both slashed orders at once, an order that --date-order excludes.
TEST(OrderColumnDates, DatesNotReadAsOneFormAreRefused) {
  const DateOrder unset = DateOrder::Unset, dmy = DateOrder::DayMonthYear;
  const std::string forms =
      " that are not all read as dates of one form (ISO 2026-01-12, DD.MM.YYYY, D/M/YYYY, M/D/YYYY or "
      "YYYY/MM/DD, one form in a column), so the visits cannot be put in order; write the dates in one of those forms, or order by "
      "another column";
  // The third member is the value that the message quotes, the first one that does not fit. After
  // 25/12/2025 has fixed the day first, that is 12/25/2025 in second place; with dmy given,
  // 12/25/2025 fails although it opens the column.
  const std::tuple<std::vector<std::string>, DateOrder, std::string> cases[] = {
      {{"2026-01-05", "20.12.2025"}, unset, "20.12.2025"},
      {{"12-01-2026", "23-02-2026", "06-04-2026"}, unset, "12-01-2026"},
      {{"12.01.26", "23.02.26"}, unset, "12.01.26"},
      {{"5.1.26", "6.1.26"}, unset, "5.1.26"},
      {{"12 Jan 2026", "23 Feb 2026"}, unset, "12 Jan 2026"},
      {{"Jan 12, 2026", "Feb 23, 2026"}, unset, "Jan 12, 2026"},
      {{"2026.01.12", "2026.02.23"}, unset, "2026.01.12"},
      {{"2026/01/12", "23/02/2026"}, unset, "23/02/2026"},
      {{"29.02.2025", "01.03.2025"}, unset, "29.02.2025"},
      {{"25/12/2025", "12/25/2025"}, unset, "12/25/2025"},
      {{"12/25/2025", "01/05/2026"}, dmy, "12/25/2025"},
  };
  for (const auto& [values, order, example] : cases) {
    const OrderColumnDates got = orderColumnDates(values, order, "visit");
    EXPECT_FALSE(got.dates) << values[0];
    EXPECT_EQ(got.refusal, "the order column \"visit\" holds dates such as " + example + forms) << values[0];
  }
}

TEST(HtmlReport, EscapesAHostileCode) {
  // The subject and the source come from the input and must reach the page as text only. The
  // checks search the whole report, so they would also fail if the report came to hold a script or
  // image element of its own.
  const ScoringKey key = loadScoringKey();
  SubjectScores scores = scoreSubject(sheetOf(1), key, ScoringRules{});
  scores.subject = "<script>alert('x')</script>&amp;";
  scores.source = "\"><img src=x onerror=alert(1)>";
  const std::string html = htmlSubject(scores, key, FormatSettings{});
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  // The ampersand of the entity already present in the subject is escaped again, so that the page
  // shows the subject exactly as it was entered.
  EXPECT_NE(html.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;amp;"), std::string::npos);
  EXPECT_NE(html.find("&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
}

TEST(HtmlReport, AMissingMeanIsAGapNeverZero) {
  const ScoringKey key = loadScoringKey();
  core::ScoreSheet sheet = sheetOf(2);
  // With every item of the scale unanswered there is nothing to take a mean of, so the scale must
  // get a gap label in place of a mark.
  for (int item : key.items[3]) sheet[item] = NULL_SCORE;  // DEP
  const std::string chart = profileChart(scoreSubject(sheet, key, ScoringRules{}), key);
  EXPECT_NE(chart.find("<text class=\"gap\" data-scale=\"DEP\""), std::string::npos);
  EXPECT_EQ(chart.find("class=\"mark\" data-scale=\"DEP\""), std::string::npos);
  std::size_t marks = 0;
  // The search resumes one character past each hit, so each mark is counted once. Nine scales less
  // the missing one leave 8; a gap drawn as zero would make 9.
  for (std::size_t at = chart.find("class=\"mark\""); at != std::string::npos; at = chart.find("class=\"mark\"", at + 1))
    ++marks;
  EXPECT_EQ(marks, 8u);
}


// The marks' places of a T chart: each mark's T and the middle of its square,
// and the frame's top and bottom.
struct TChart {
  std::vector<std::pair<double, double>> marks;  // T, y
  double top = 0, bottom = 0;
};

TChart readTChart(const std::string& svg) {
  TChart chart;
  // The attributes must follow each other in just this order. The number pattern admits a sign and
  // an exponent, since a T may be negative or written like 1e+06. The width is captured to find
  // the middle of the mark, y + width / 2, which holds because the mark is a square.
  const std::regex mark(
      R"re(<rect class="mark" data-scale="[A-Z]+" data-value="([0-9.e+-]+)" x="[0-9.e+-]+" y="([0-9.e+-]+)" width="([0-9.]+)")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), mark); it != std::sregex_iterator(); ++it)
    chart.marks.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]) + std::stod((*it)[3]) / 2);
  std::smatch frame;
  // In SVG y grows downwards, so the bottom is the top plus the height. If no frame is found both
  // stay 0, and the caller's check that top is less than bottom fails.
  if (std::regex_search(svg, frame, std::regex(R"re(<rect class="frame" x="[0-9.]+" y="([0-9.]+)" width="[0-9.]+" height="([0-9.]+)")re"))) {
    chart.top = std::stod(frame[1]);
    chart.bottom = chart.top + std::stod(frame[2]);
  }
  return chart;
}

TEST(HtmlReport, TheTAxisReachesTheLargestTAndTheCaseThresholdIsDrawnAndNamed) {
  const ScoringKey key = loadScoringKey();
  struct Case {
    std::vector<float> t;
    float caseT;
  };
  const Case cases[] = {
      {{92, 118.8f, 111, 157.1f, 60, 61, 62, 63, 64}, 63},  // far above 80: none flat on the edge
      {{50, 55, 45, 52, 48, 51, 49, 50, 50}, 63},            // within 20 to 80
      {{5, -12.5f, 30, 40, 50, 60, 70, 75, 79}, 90},         // below 20, and a threshold above 80
      {{1e6f, 50, 50, 50, 50, 50, 50, 50, 50}, 63},          // far out: whole steps all the same
  };
  for (const Case& c : cases) {
    SubjectScores scores = scoreSubject(sheetOf(2), key, ScoringRules{});
    // The T values are set directly, without norms, so that a case can place them far outside the
    // usual range.
    for (int i = 0; i < core::SUBSCALE_COUNT; ++i) scores.scales[i].t = c.t[i];
    const std::string svg = tScoreChart(scores, key, c.caseT);
    const TChart chart = readTChart(svg);
    ASSERT_EQ(chart.marks.size(), 9u) << svg;
    ASSERT_LT(chart.top, chart.bottom);
    // Every mark inside the frame, at a height that follows its T on one linear scale.
    const auto [low, high] = std::minmax_element(chart.marks.begin(), chart.marks.end());
    // Pairs compare by T first, so low and high are the marks with the smallest and largest T, and
    // the scale is taken from those two: 60 and 157.1 in the first case. A higher T has a smaller
    // y, hence the order of the subtraction. Each case needs at least two different T values, or
    // this would divide by zero.
    const double perT = (low->second - high->second) / (high->first - low->first);
    for (const auto& [t, y] : chart.marks) {
      EXPECT_GE(y, chart.top - 1e-6) << t;
      EXPECT_LE(y, chart.bottom + 1e-6) << t;
      EXPECT_NEAR(y, low->second - (t - low->first) * perT, 0.05) << "T " << t << " off the scale of the others";
    }
    const std::string threshold = shortestNumber(c.caseT);
    EXPECT_NE(svg.find("<line class=\"case-line\" data-value=\"" + threshold + "\""), std::string::npos) << svg;
    EXPECT_NE(svg.find(">case threshold: T " + threshold + "</text>"), std::string::npos) << svg;
    // The match holds iterators into svg, which outlives it, so it may be returned from the
    // lambda. The temporary regex is not needed once the search is done.
    const std::smatch line = [&] {
      std::smatch m;
      std::regex_search(svg, m, std::regex("<line class=\"case-line\"[^>]* y1=\"([0-9.]+)\""));
      return m;
    }();
    ASSERT_FALSE(line.empty());
    // The line is held to the scale found from the marks, even outside their range: in the third
    // case the threshold is 90 while the largest T is 79.
    EXPECT_NEAR(std::stod(line[1]), low->second - (c.caseT - low->first) * perT, 0.05) << "the case line at its T";
  }
}


// The places across the first panel of each administration's mark.
std::vector<double> panelPlaces(const std::string& html) {
  // Each panel is an SVG of its own, so cutting at the first closing tag leaves out the marks of
  // the later panels.
  const std::string panel = html.substr(0, html.find("</svg>"));
  std::vector<double> xs;
  const std::regex mark(R"re(<circle class="mark" data-administration="[0-9]+" data-value="[0-9.]+" cx="([0-9.]+)")re");
  for (auto it = std::sregex_iterator(panel.begin(), panel.end(), mark); it != std::sregex_iterator(); ++it)
    xs.push_back(std::stod((*it)[1]));
  return xs;
}

TEST(ProgressChart, VisitsStandByTheirDatesWhenEachHasOne) {
  const ScoringKey key = loadScoringKey();
  std::vector<SubjectScores> administrations;
  for (float value : {3.0f, 2.0f, 1.0f, 0.5f}) administrations.push_back(scoreSubject(sheetOf(value), key, ScoringRules{}));
  struct Case {
    const char* what;
    std::vector<std::string> labels, dates;  // dates: the administrations' own
    std::vector<double> days;                // empty: evenly
  };
  // Days are counted from the first visit. From 5 January to 16 February 2026 is 26 + 16 = 42
  // days, and to 6 April 26 + 28 + 31 + 6 = 91. A missing date, dates out of order or a single day
  // for all visits must fall back to even spacing.
  const Case cases[] = {
      {"labels of dates", {"2026-01-05", "2026-01-06", "2026-02-16", "2026-04-06T09:30"}, {}, {0, 1, 42, 91}},
      {"the files' dates", {"intake", "week 1", "week 6", "week 13"},
       {"2026-01-05", "2026-01-12", "2026-02-16", "2026-04-06"}, {0, 7, 42, 91}},
      {"labels of text", {"intake", "week 1", "week 6", "week 13"}, {}, {}},
      {"one date missing", {"2026-01-05", "2026-01-06", "later", "2026-04-06"}, {}, {}},
      {"dates out of order", {"2026-02-16", "2026-01-06", "2026-03-01", "2026-04-06"}, {}, {}},
      {"all on one day", {"2026-01-05", "2026-01-05", "2026-01-05", "2026-01-05"}, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<SubjectScores> dated = administrations;
    // A case without dates of its own leaves the administrations as they were scored, so only the
    // labels can supply dates.
    for (std::size_t i = 0; i < c.dates.size(); ++i) dated[i].date = c.dates[i];
    const Progress p = compareAdministrations(dated, key, ChangeNorms{}, c.labels);
    EXPECT_EQ(placedByDate(p), !c.days.empty()) << c.what;
    const std::vector<double> xs = panelPlaces(progressChart(p));
    ASSERT_EQ(xs.size(), 4u) << c.what;
    const double span = xs.back() - xs.front();
    // The span is the divisor below, so marks that all fell on one place must stop the test here.
    ASSERT_GT(span, 0) << c.what;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      // Places are compared as shares of the span, which keeps the panel's width and margins out
      // of the test. The third visit stands at 2 / 3 = 0.67 when spaced evenly, but at 42 / 91 =
      // 0.46 by its date.
      const double share = c.days.empty() ? static_cast<double>(i) / 3 : c.days[i] / c.days.back();
      EXPECT_NEAR((xs[i] - xs.front()) / span, share, 0.01) << c.what << ", administration " << i + 1;
    }
  }
}

}  // namespace
}  // namespace batch
