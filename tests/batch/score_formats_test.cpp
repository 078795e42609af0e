#include "batch/score_formats.h"

#include <gtest/gtest.h>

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
    float total;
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
                            Scale{1, 63.5f, 63.5f}, Scale{9, 20, 20.0f / 9}})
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
      EXPECT_EQ(fields[field + 1], core::shortestNumber(s.total)) << row;
      EXPECT_EQ(fields[field + 2], textOf(s.mean)) << row;
    }
  }
}

}  // namespace
}  // namespace batch
