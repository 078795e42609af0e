#include "batch/results/sample_statistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace batch {
namespace {

using core::NULL_SCORE;
using core::ScoreSheet;

constexpr double CLOSE = 1e-6;

Moments momentsOf(std::initializer_list<double> values) {
  Moments m;
  for (double v : values) addValue(m, v);
  return m;
}

TEST(Moments, TooFewValuesHaveNoSpread) {
  EXPECT_FALSE(sampleSd(momentsOf({})).has_value());
  const Moments one = momentsOf({2.5});
  EXPECT_FALSE(sampleSd(one).has_value()) << "one value: no n - 1 to divide by";
  EXPECT_EQ(one.count, 1);
  EXPECT_EQ(one.mean, 2.5);
  EXPECT_EQ(one.least, 2.5);
  EXPECT_EQ(one.greatest, 2.5);
  EXPECT_EQ(*sampleSd(momentsOf({3, 3, 3})), 0.0) << "values that do not vary";
}

TEST(Moments, ByHand) {
  struct Case {
    std::initializer_list<double> values;
    double mean, variance, least, greatest;
  };
  const Case cases[] = {
      // 2 4 7 7: mean 5, deviations -3 -1 2 2, squares 18, over n - 1 = 3: 6.
      {{2, 4, 7, 7}, 5, 6, 2, 7},
      // 0 4: mean 2, squares 4 + 4 = 8, over 1: 8.
      {{0, 4}, 2, 8, 0, 4},
      // Large values near each other, where a sum of squares minus n * mean^2
      // would lose every digit: 1e9 + 1, + 2, + 3 have the variance of 1 2 3, 1.
      {{1e9 + 1, 1e9 + 2, 1e9 + 3}, 1e9 + 2, 1, 1e9 + 1, 1e9 + 3},
      // Not sorted: the least and greatest are found anyway.
      {{3, -1, 2}, 4.0 / 3, 13.0 / 3, -1, 3},  // deviations 5/3 -7/3 2/3: (25 + 49 + 4) / 9 = 78/9, / 2 = 13/3
  };
  for (const Case& c : cases) {
    const Moments m = momentsOf(c.values);
    EXPECT_NEAR(m.mean, c.mean, CLOSE * std::abs(c.mean) + CLOSE);
    EXPECT_NEAR(*sampleVariance(m), c.variance, CLOSE);
    EXPECT_NEAR(*sampleSd(m), std::sqrt(c.variance), CLOSE);
    EXPECT_EQ(m.least, c.least);
    EXPECT_EQ(m.greatest, c.greatest);
  }
}

ItemMoments casesOf(std::initializer_list<std::vector<double>> cases) {
  ItemMoments m;
  for (const auto& answers : cases) addCase(m, answers);
  return m;
}

TEST(CronbachAlpha, ByHand) {
  // Three items, four cases:
  //   0 1 1 (2)   1 1 2 (4)   2 3 2 (7)   1 3 3 (7)
  // item 1: 0 1 2 1, mean 1, squares 2, variance 2/3
  // item 2: 1 1 3 3, mean 2, squares 4, variance 4/3
  // item 3: 1 2 2 3, mean 2, squares 2, variance 2/3      sum 8/3
  // totals: 2 4 7 7, variance 6 (as above)
  // alpha = 3/2 * (1 - (8/3) / 6) = 3/2 * 5/9 = 5/6
  EXPECT_NEAR(*cronbachAlpha(casesOf({{0, 1, 1}, {1, 1, 2}, {2, 3, 2}, {1, 3, 3}})), 5.0 / 6, CLOSE);
  // Two items that always agree: item variances 1 + 1, total 0 2 4 of variance 4: 2 * (1 - 2/4) = 1.
  EXPECT_NEAR(*cronbachAlpha(casesOf({{0, 0}, {1, 1}, {2, 2}})), 1.0, CLOSE);
  // Two items that always disagree: totals 2 2 2 do not vary: no alpha.
  EXPECT_FALSE(cronbachAlpha(casesOf({{0, 2}, {1, 1}, {2, 0}})).has_value());
  // Items that pull apart a little: 0 1 / 1 1 / 1 0 / 2 2
  // item 1: 0 1 1 2, mean 1, squares 2, variance 2/3; item 2: 1 1 0 2, the same: sum 4/3
  // totals 1 2 1 4, mean 2, squares 1 + 0 + 1 + 4 = 6, variance 2: 2 * (1 - (4/3) / 2) = 2/3
  EXPECT_NEAR(*cronbachAlpha(casesOf({{0, 1}, {1, 1}, {1, 0}, {2, 2}})), 2.0 / 3, CLOSE);
  // Negative when the items work against each other: 0 2 / 2 1 / 1 0
  // item 1: 0 2 1 variance 1; item 2: 2 1 0 variance 1: sum 2
  // totals 2 3 1, variance 1: 2 * (1 - 2) = -2
  EXPECT_NEAR(*cronbachAlpha(casesOf({{0, 2}, {2, 1}, {1, 0}})), -2.0, CLOSE);
  // Too little to go on: one case, one item.
  EXPECT_FALSE(cronbachAlpha(casesOf({{1, 2, 3}})).has_value());
  EXPECT_FALSE(cronbachAlpha(casesOf({{1}, {2}, {3}})).has_value());
  EXPECT_FALSE(cronbachAlpha(ItemMoments{}).has_value());
}

TEST(Histogram, BinEdges) {
  const std::pair<double, std::size_t> means[] = {{0, 0}, {0.49, 0}, {0.5, 1}, {2, 4}, {3.99, 7}, {4, 7}, {-1, 0}, {9, 7}};
  for (auto [value, bin] : means) {
    Histogram h{0, 4, std::vector<long>(8)};
    addToHistogram(h, value);
    std::vector<long> expected(8);
    expected[bin] = 1;
    EXPECT_EQ(h.counts, expected) << value;
  }
  const std::pair<double, std::size_t> counts[] = {{0, 0}, {9, 0}, {10, 1}, {89, 8}, {90, 8}};
  for (auto [value, bin] : counts) {
    Histogram h{0, 90, std::vector<long>(9)};
    addToHistogram(h, value);
    std::vector<long> expected(9);
    expected[bin] = 1;
    EXPECT_EQ(h.counts, expected) << value;
  }
}

const int HOS = 5;  // the hostility subscale: items 11 24 63 67 74 81 in key order

// A sheet of 1s with the six hostility items as given.
ScoreSheet withHostility(std::array<float, 6> hostility) {
  const ScoringKey key = loadScoringKey();
  ScoreSheet sheet{};
  for (int item = 1; item <= core::ITEM_COUNT; ++item) sheet[item] = 1;
  for (int i = 0; i < 6; ++i) sheet[key.items[HOS][i]] = hostility[i];
  return sheet;
}

TEST(SampleStatistics, ASmallSampleByHand) {
  const ScoringKey key = loadScoringKey();
  ASSERT_EQ(key.items[HOS], (std::vector<int>{11, 24, 63, 67, 74, 81}));
  // Every item is 1 but hostility's:
  //   S1  0 0 0 1 1 1   total 3, mean 1/2
  //   S2  1 1 1 1 1 1   total 6, mean 1
  //   S3  2 2 2 2 2 1   total 11, mean 11/6
  //   S4  4 4 4 4 4 -   (item 81 unanswered) total 20 of 5, mean 4: not a complete case
  const ScoreSheet sheets[] = {withHostility({0, 0, 0, 1, 1, 1}), withHostility({1, 1, 1, 1, 1, 1}),
                               withHostility({2, 2, 2, 2, 2, 1}), withHostility({4, 4, 4, 4, 4, NULL_SCORE})};
  SampleStatistics sample = startSample(key);
  for (const ScoreSheet& sheet : sheets) addSubject(sample, scoreSubject(sheet, key, {}), sheet);
  const std::vector<SummaryLine> lines = summarize(sample);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(SUMMARY_ROWS));

  // HOS means 3/6 6/6 11/6 24/6: mean 44/24 = 11/6; deviations -8/6 -5/6 0 13/6,
  // squares (64 + 25 + 0 + 169) / 36 = 258/36, over 3: 258/108; SD sqrt(2.3888889) = 1.5456030.
  // Alpha over S1 to S3 (k = 6):
  //   items 11 24 63: 0 1 2, variance 1 each              3
  //   items 67 74:    1 1 2, squares 6/9, variance 1/3     2/3
  //   item 81:        1 1 1, variance 0                    0     sum 11/3
  //   totals 3 6 11: mean 20/3, deviations -11/3 -2/3 13/3, squares 294/9, variance 49/3
  //   alpha = 6/5 * (1 - (11/3) / (49/3)) = 6/5 * 38/49 = 228/245 = 0.93061224
  const SummaryLine& hos = lines[HOS];
  EXPECT_EQ(hos.scale, "HOS");
  EXPECT_EQ(hos.n, 4);
  EXPECT_NEAR(*hos.mean, 11.0 / 6, 1e-6);
  EXPECT_NEAR(*hos.sd, 1.5456030, 1e-6);
  EXPECT_EQ(*hos.min, 0.5f);
  EXPECT_EQ(*hos.max, 4.0f);
  EXPECT_NEAR(*hos.alpha, 228.0 / 245, 1e-6);
  // In eighths of 0 to 4: 0.5 in the second bin, 1 the third, 1.83 the fourth, 4 the last.
  EXPECT_EQ(hos.histogram.counts, (std::vector<long>{0, 1, 1, 1, 0, 0, 0, 1}));

  // Somatization is 1 throughout: SD 0, and totals that do not vary give no alpha.
  EXPECT_EQ(lines[0].n, 4);
  EXPECT_EQ(*lines[0].mean, 1.0f);
  EXPECT_EQ(*lines[0].sd, 0.0f);
  EXPECT_FALSE(lines[0].alpha.has_value());

  // GSI: S1 to S3 are complete; the 84 other items do not vary, so the totals
  // 87 90 95 have hostility's deviations (variance 49/3) and the items' variances
  // sum to 11/3 again: alpha = 90/89 * 38/49 = 3420/4361 = 0.78422380.
  // The values: 87/90, 90/90, 95/90 and (84 + 20) / 89.
  const SummaryLine& gsi = lines[SUMMARY_GSI];
  EXPECT_EQ(gsi.scale, "GSI");
  EXPECT_EQ(gsi.n, 4);
  EXPECT_NEAR(*gsi.alpha, 3420.0 / 4361, 1e-6);
  EXPECT_NEAR(*gsi.min, 87.0 / 90, 1e-6);
  EXPECT_NEAR(*gsi.max, 104.0 / 89, 1e-6);

  // PST: 87 90 90 89, mean 89, deviations -2 1 1 0, squares 6, variance 2; no alpha.
  const SummaryLine& pst = lines[SUMMARY_PST];
  EXPECT_EQ(pst.scale, "PST");
  EXPECT_EQ(*pst.mean, 89.0f);
  EXPECT_NEAR(*pst.sd, std::sqrt(2.0), 1e-6);
  EXPECT_EQ(*pst.min, 87.0f);
  EXPECT_EQ(*pst.max, 90.0f);
  EXPECT_FALSE(pst.alpha.has_value());
  EXPECT_EQ(pst.histogram.counts, (std::vector<long>{0, 0, 0, 0, 0, 0, 0, 0, 4})) << "80 to 90 in tenths of 0 to 90";
  EXPECT_EQ(lines[SUMMARY_PSDI].scale, "PSDI");
  EXPECT_FALSE(lines[SUMMARY_PSDI].alpha.has_value());
}

TEST(SampleStatistics, ScalesWithoutValues) {
  const ScoringKey key = loadScoringKey();
  SampleStatistics sample = startSample(key);
  // An empty sample: n 0 and nothing else, PST included.
  for (const SummaryLine& line : summarize(sample)) {
    EXPECT_EQ(line.n, 0) << line.scale;
    EXPECT_FALSE(line.mean || line.sd || line.min || line.max || line.alpha) << line.scale;
  }
  // A subject with every answer 0 has no PSDI, and one with nothing answered
  // has no mean anywhere but a PST of 0.
  ScoreSheet zeros{}, none{};
  none.fill(NULL_SCORE);
  addSubject(sample, scoreSubject(zeros, key, {}), zeros);
  addSubject(sample, scoreSubject(none, key, {}), none);
  const std::vector<SummaryLine> lines = summarize(sample);
  EXPECT_EQ(lines[0].n, 1);
  EXPECT_FALSE(lines[0].sd.has_value()) << "one subject: no SD";
  EXPECT_EQ(lines[SUMMARY_PST].n, 2);
  EXPECT_EQ(*lines[SUMMARY_PST].mean, 0.0f);
  EXPECT_EQ(lines[SUMMARY_PSDI].n, 0);
}

}  // namespace
}  // namespace batch
