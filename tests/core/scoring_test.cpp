/*
 * Checks how an answer sheet is scored, first against figures worked out by hand and then against
 * a plain restatement of the definition. A test takes a sheet filled with one value by sheetOf,
 * overwrites single items and compares the counts, totals and means. Floats are compared for exact
 * equality, so a change in the order or precision of a sum shows up as a failure. The randomised
 * test passes each sheet to both scoreSheet and scoredByDefinition and hands the two results to
 * expectSameScores.
 */
#include "core/scoring.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/sheets.h"

namespace core {
namespace {

using testing_support::sheetOf;

// Entries start at slot 1, and nextSlot is the first free slot: three answered items leave it at
// 4. It must be at least 1, or the range would end before it begins.
std::vector<int> answeredItems(const ScaleResult& result) {
  return std::vector<int>(result.answeredItems.begin() + 1, result.answeredItems.begin() + result.nextSlot);
}

TEST(ScoreSheet, TheAdditionalItemsAreTheTenthScale) {
  ScoreSheet sheet = sheetOf(NULL_SCORE);
  sheet[19] = 4, sheet[44] = 1, sheet[89] = 2;
  sheet[1] = 3;  // a somatization item, no additional one
  const SheetScores scores = scoreSheet(sheet);
  const ScaleTotals& additional = scores.scales[ADDITIONAL_SCALE];
  EXPECT_EQ(additional.answeredCount, 3);
  EXPECT_EQ(additional.total, 7.0f);
  EXPECT_EQ(additional.mean, 7.0f / 3.0f);
  EXPECT_EQ(scores.scales[0].answeredCount, 1);
  EXPECT_EQ(scores.scales[0].total, 3.0f);
  EXPECT_EQ(scores.answered, 4);
  EXPECT_EQ(answeredItems(scoreScale(sheet, SCALES[ADDITIONAL_SCALE].items)), (std::vector<int>{19, 44, 89}));
}

TEST(ScoreSheet, SumsAreSinglePrecisionPartialSumsInKeyOrder) {
  ScoreSheet sheet = sheetOf(NULL_SCORE);
  // HOSTILITY is 11, 24, 63, ...: 2^24 + 1 + 1 stays 2^24 when each partial sum is a single.
  sheet[11] = 16777216, sheet[24] = 1, sheet[63] = 1;
  const SheetScores scores = scoreSheet(sheet);
  EXPECT_EQ(scores.scales[5].total, 16777216.0f);
  EXPECT_EQ(scores.total, 16777216.0f);
  // The mean divides the already rounded total by the three answers; an exact sum would give
  // 16777218 / 3.
  EXPECT_EQ(scores.scales[5].mean, 16777216.0f / 3.0f);
}

TEST(ScoreSheet, TheGlobalIndices) {
  struct Case {
    const char* name;
    ScoreSheet sheet;
    int answered, pst;
    std::optional<float> gsi, psdi;
  };
  ScoreSheet mixed = sheetOf(NULL_SCORE);
  // The zero counts as an answer but not towards pst, hence 4 answered and gsi 6.5 / 4 = 1.625,
  // while psdi divides by 3.
  mixed[1] = 0, mixed[2] = 2, mixed[3] = 3, mixed[90] = 1.5f;  // total 6.5, PST 3
  const Case cases[] = {
      {"all unanswered", sheetOf(NULL_SCORE), 0, 0, std::nullopt, std::nullopt},
      {"all zero", sheetOf(0), 90, 0, 0.0f, std::nullopt},
      {"mixed", mixed, 4, 3, 6.5f / 4, 6.5f / 3},
  };
  for (const Case& c : cases) {
    const SheetScores scores = scoreSheet(c.sheet);
    EXPECT_EQ(scores.answered, c.answered) << c.name;
    EXPECT_EQ(scores.pst, c.pst) << c.name;
    // An empty optional equals only another empty one, so an index of 0 and an index that cannot
    // be formed are told apart.
    EXPECT_EQ(scores.gsi, c.gsi) << c.name;
    EXPECT_EQ(scores.psdi, c.psdi) << c.name;
  }
}

// The scores by their definition: single-precision partial sums in key order
// for each scale and in item order for the sheet.
SheetScores scoredByDefinition(const ScoreSheet& sheet) {
  SheetScores scores;
  for (std::size_t scale = 0; scale < SCALES.size(); ++scale) {
    ScaleTotals& totals = scores.scales[scale];
    for (int item : SCALES[scale].items) {
      // NULL_SCORE is an ordinary number in the sheet, so it must be skipped before the sum and
      // the count.
      if (sheet[item] == NULL_SCORE) continue;
      totals.total += sheet[item];
      ++totals.answeredCount;
    }
    if (totals.answeredCount > 0) totals.mean = totals.total / static_cast<float>(totals.answeredCount);
  }
  for (int item = 1; item <= ITEM_COUNT; ++item) {
    if (sheet[item] == NULL_SCORE) continue;
    scores.total += sheet[item];
    ++scores.answered;
    // A negative answer enters the total and the answered count but not pst; -0.0f is not above
    // zero either.
    if (sheet[item] > 0) ++scores.pst;
  }
  if (scores.answered > 0) scores.gsi = scores.total / static_cast<float>(scores.answered);
  if (scores.pst > 0) scores.psdi = scores.total / static_cast<float>(scores.pst);
  return scores;
}

void expectSameScores(const SheetScores& actual, const SheetScores& expected, const std::string& name) {
  for (std::size_t scale = 0; scale < SCALES.size(); ++scale) {
    EXPECT_EQ(actual.scales[scale].answeredCount, expected.scales[scale].answeredCount) << name << " scale " << scale;
    EXPECT_EQ(actual.scales[scale].total, expected.scales[scale].total) << name << " scale " << scale;
    EXPECT_EQ(actual.scales[scale].mean, expected.scales[scale].mean) << name << " scale " << scale;
  }
  EXPECT_EQ(actual.answered, expected.answered) << name;
  EXPECT_EQ(actual.total, expected.total) << name;
  EXPECT_EQ(actual.pst, expected.pst) << name;
  EXPECT_EQ(actual.gsi, expected.gsi) << name;
  EXPECT_EQ(actual.psdi, expected.psdi) << name;
}

// Sheets of whole answers are summed in whole numbers; every other sheet in
// singles. Either way the scores are those of the definition, bit for bit,
// also at the edges of the whole-number way: its largest value, fractions,
// negative values, huge values whose sums round.
TEST(ScoreSheet, EverySheetScoresAsTheDefinitionSays) {
  // The fixed seed gives the same sheets on each run, so a failing round can be repeated.
  std::mt19937 random(90);
  const std::vector<float> odd = {1000, 1000.5f, 1001, 2.5f, -1, -0.0f, 1e-30f, 0.1f, 16777216, 3e38f, 8388608};
  for (int round = 0; round < 400; ++round) {
    ScoreSheet sheet{};
    for (int item = 1; item <= ITEM_COUNT; ++item) {
      // One draw in 32 leaves the item unanswered; the draws 0 to 30 become answers 0 to 4.
      const unsigned draw = random() % 32;
      sheet[item] = draw == 31 ? NULL_SCORE : static_cast<float>(draw % 5);
    }
    std::string name = "whole answers";
    if (round % 2 == 1) {
      // Odd rounds walk through the list: round 1 takes 1000, round 3 takes 1000.5, and round 23
      // starts again.
      const float value = odd[static_cast<std::size_t>(round / 2) % odd.size()];
      sheet[static_cast<int>(random() % ITEM_COUNT) + 1] = value;
      name = "with " + std::to_string(value);
    }
    if (round % 7 == 0) sheet[5] = sheet[14] = sheet[15] = 1000;
    // 60 x 20000 = 1200000, which is above 2^20 = 1048576.
    if (round % 11 == 0)
      for (int item = 1; item <= 60; ++item) sheet[item] = 20000;  // whole, but too large to add up in 20 bits
    expectSameScores(scoreSheet(sheet), scoredByDefinition(sheet), name);
  }
}

TEST(ScoreScale, ReadsNoMoreItemsThanARowHolds) {
  // The same item is listed again and again; each listing counts, so both count and total stop at
  // the limit.
  const std::vector<int> items(SUBSCALE_ITEM_LIMIT + 5, 1);
  const ScaleResult result = scoreScale(sheetOf(1), items);
  EXPECT_EQ(result.answeredCount, SUBSCALE_ITEM_LIMIT);
  EXPECT_EQ(result.total, static_cast<float>(SUBSCALE_ITEM_LIMIT));
}

}  // namespace
}  // namespace core
