#include "batch/formats/score_formats.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/number_text.h"

namespace batch {
namespace {

// The fields of a CSV row without its CR LF.
std::vector<std::string> fieldsOf(const std::string& row) {
  EXPECT_TRUE(row.size() >= 2 && row.substr(row.size() - 2) == "\r\n") << row;
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i + 2 < row.size(); ++i) {
    if (row[i] == ',') fields.emplace_back();
    else fields.back() += row[i];
  }
  return fields;
}

std::string textOf(std::optional<float> value) { return value ? core::shortestNumber(*value) : ""; }

// A scale's count, total and mean come from what the row has written before
// for the same numbers: each row must still show its own numbers, whether the
// mean is shown, left out, or has other bits than the total over the count
// (sums in single precision), and past the numbers that are remembered.
TEST(CsvRow, EachScaleShowsItsOwnCountTotalAndMeanWhateverRowsCameBefore) {
  const FormatSettings settings;
  struct Scale {
    int answered;
    std::optional<float> total;  // empty: withheld by --min-answered, with the mean
    std::optional<float> mean;
  };
  std::vector<Scale> cases;
  for (int pass = 0; pass < 2; ++pass)  // the second pass finds every text remembered
    for (int answered = 0; answered <= 17; ++answered)
      for (int total = 0; total <= 66; ++total) {
        const float t = static_cast<float>(total);
        cases.push_back({answered, t, answered > 0 ? std::optional<float>(t / static_cast<float>(answered)) : std::nullopt});
        cases.push_back({answered, t, std::nullopt});
        cases.push_back({answered, t, t / static_cast<float>(answered + 1)});
      }
  for (const Scale& edge : {Scale{3, 2.5f, 2.5f / 3}, Scale{2, -0.0f, -0.0f}, Scale{12, 1000, 1000.0f / 12},
                            Scale{1, 63.5f, 63.5f}, Scale{9, 20, 20.0f / 9}, Scale{3, std::nullopt, std::nullopt},
                            Scale{0, std::nullopt, std::nullopt}})
    cases.push_back(edge);

  for (std::size_t at = 0; at < cases.size(); at += SCALE_COUNT) {
    SubjectScores scores;
    scores.subject = "S1";
    scores.source = "t.csv:2";
    for (int scale = 0; scale < SCALE_COUNT; ++scale) {
      const Scale& c = cases[(at + static_cast<std::size_t>(scale)) % cases.size()];
      scores.scales[scale].answered = c.answered;
      scores.scales[scale].total = c.total;
      scores.scales[scale].mean = c.mean;
    }
    std::string row;
    appendCsvRow(row, scores, settings);
    const std::vector<std::string> fields = fieldsOf(row);
    ASSERT_GE(fields.size(), 3u + 3 * SCALE_COUNT) << row;
    for (int scale = 0; scale < SCALE_COUNT; ++scale) {
      const ScaleScore& s = scores.scales[scale];
      const std::size_t field = 3 + 3 * static_cast<std::size_t>(scale);
      EXPECT_EQ(fields[field], std::to_string(s.answered)) << row;
      EXPECT_EQ(fields[field + 1], textOf(s.total)) << row;
      EXPECT_EQ(fields[field + 2], textOf(s.mean)) << row;
    }
  }
}

}  // namespace
}  // namespace batch

namespace batch {
namespace {

// A kept column named like a computed one (in any case, or once made an SPSS
// name) is renamed "kept_NAME", clear of every other name; the computed names
// never change.
TEST(KeptColumns, NamedLikeAComputedColumnAreRenamedAndTheComputedNamesStay) {
  struct Case {
    std::vector<std::string> kept;
    bool withT, withItems;
    std::vector<std::string> named;
    std::size_t renamed;
  };
  const Case cases[] = {
      {{"age", "sex"}, false, false, {"age", "sex"}, 0},
      {{"GSI", "age"}, false, false, {"kept_GSI", "age"}, 1},
      {{"pst", "Subject", "SOURCE"}, false, false, {"kept_pst", "kept_Subject", "kept_SOURCE"}, 3},
      {{"SOM-n", "som_total"}, false, false, {"kept_SOM-n", "kept_som_total"}, 2},
      {{"GSI", "kept_GSI"}, false, false, {"kept_GSI_2", "kept_GSI"}, 1},
      {{"GSI_T", "case"}, false, false, {"GSI_T", "case"}, 0},  // no norms: no such columns
      {{"GSI_T", "case"}, true, false, {"kept_GSI_T", "kept_case"}, 2},
      {{"i1", "critical"}, false, true, {"kept_i1", "kept_critical"}, 2},
  };
  for (const Case& c : cases) {
    FormatSettings settings;
    settings.withT = c.withT;
    settings.withItems = c.withItems;
    settings.keptNames = c.kept;
    const std::vector<std::string> computed = computedColumnNames(settings);
    const std::vector<KeptRename> renamed = nameKeptColumns(settings);
    EXPECT_EQ(settings.keptNames, c.named) << c.kept[0];
    EXPECT_EQ(renamed.size(), c.renamed) << c.kept[0];
    EXPECT_EQ(computedColumnNames(settings), computed) << c.kept[0];
    // The header holds each name once, the computed ones as they are.
    std::vector<std::string> header = fieldsOf(csvHeader(settings));
    std::sort(header.begin(), header.end());
    EXPECT_EQ(std::adjacent_find(header.begin(), header.end()), header.end()) << c.kept[0];
  }
  EXPECT_EQ(keptRenameWarning({{"GSI", "kept_GSI"}}),
            "a kept column named like a computed one is renamed in the output: GSI as kept_GSI");
  EXPECT_EQ(keptRenameWarning({}), "");
}

}  // namespace
}  // namespace batch
