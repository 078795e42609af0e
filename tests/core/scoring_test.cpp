#include "core/scoring.h"

#include <gtest/gtest.h>

#include <vector>

namespace core {
namespace {

ScoreSheet sheetOf(float value) {
  ScoreSheet sheet{};
  for (int item = 1; item <= ITEM_COUNT; ++item) sheet[item] = value;
  return sheet;
}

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
    EXPECT_EQ(scores.gsi, c.gsi) << c.name;
    EXPECT_EQ(scores.psdi, c.psdi) << c.name;
  }
}

TEST(ScoreScale, ReadsNoMoreItemsThanARowHolds) {
  const std::vector<int> items(SUBSCALE_ITEM_LIMIT + 5, 1);
  const ScaleResult result = scoreScale(sheetOf(1), items);
  EXPECT_EQ(result.answeredCount, SUBSCALE_ITEM_LIMIT);
  EXPECT_EQ(result.total, static_cast<float>(SUBSCALE_ITEM_LIMIT));
}

}  // namespace
}  // namespace core
