/*
 * Checks how scoreSheet turns a sheet of answers into a count, a total and a mean for each
 * subscale. Each test fills a sheet by item number, scores it with the key read from the data
 * list, and looks at results numbered from 1. NULL_SCORE marks an item as unanswered, while 0 is
 * an answer like any other.
 */
#include <gtest/gtest.h>

#include <vector>

#include "textio/data_list.h"
#include "workflow/scale_key.h"
#include "workflow/steps.h"

namespace workflow {
namespace {

using Results = std::array<SubscaleResult, SUBSCALE_SLOT_LIMIT + 1>;

ScaleKey theKey() {
  textio::DataList data(scaleKeyData());
  ScaleKey key{};
  readSubscaleNames(data, key);
  readSubscaleItems(data, key);
  return key;
}

Results score(const ScoreSheet& sheet) {
  Results results{};
  scoreSheet(sheet, theKey(), results);
  return results;
}

TEST(Scoring, HostilityWithOneUnansweredItem) {
  ScoreSheet sheet{};
  sheet[11] = 2, sheet[24] = 3, sheet[63] = NULL_SCORE, sheet[67] = 1, sheet[74] = 0, sheet[81] = 4;
  const Results results = score(sheet);
  const SubscaleResult& hostility = results[6];
  EXPECT_EQ(hostility.answeredCount, 5);
  // Answered items are packed without a gap: 63 is skipped and 67 moves up into slot 3.
  EXPECT_EQ(std::vector<int>(hostility.answeredItems.begin() + 1, hostility.answeredItems.begin() + 6),
            (std::vector<int>{11, 24, 67, 74, 81}));
  EXPECT_EQ(std::vector<float>(hostility.answeredValues.begin() + 1, hostility.answeredValues.begin() + 6),
            (std::vector<float>{2, 3, 1, 0, 4}));
  EXPECT_EQ(hostility.total, 10.0f);
  // A missing mean turns into -1 and fails the comparison, without reading an empty optional.
  EXPECT_EQ(hostility.mean.value_or(-1.0f), 2.0f);
}

TEST(Scoring, ZerosCountAsAnswers) {
  const Results results = score(ScoreSheet{});
  // The leading 0 is filler, so that the index matches the subscale number.
  const int counts[] = {0, 12, 10, 9, 13, 10, 6, 7, 6, 10};
  for (int i = 1; i <= SUBSCALE_COUNT; ++i) {
    EXPECT_EQ(results[i].answeredCount, counts[i]) << i;
    EXPECT_EQ(results[i].total, 0.0f);
    EXPECT_EQ(results[i].mean.value_or(-1.0f), 0.0f);
  }
}

// With no answers there is nothing to divide by, so the mean stays empty rather than 0.
TEST(Scoring, SubscaleWithoutAnswersHasNoMean) {
  ScoreSheet sheet{};
  for (int item : {11, 24, 63, 67, 74, 81}) sheet[item] = NULL_SCORE;
  const Results results = score(sheet);
  EXPECT_EQ(results[6].answeredCount, 0);
  EXPECT_EQ(results[6].total, 0.0f);
  EXPECT_FALSE(results[6].mean.has_value());
  EXPECT_EQ(results[5].answeredCount, 10);
}

TEST(Scoring, CorrectedValuesCountUnchanged) {
  ScoreSheet sheet{};
  sheet[11] = 7;          // a correction may store any value
  sheet[24] = NULL_SCORE;  // and -9999 makes an item unanswered
  sheet[63] = 2.5f;
  const Results results = score(sheet);
  // The three items left at 0 still count: 7 + 2.5 over five answers, not two.
  const SubscaleResult& hostility = results[6];
  EXPECT_EQ(hostility.answeredCount, 5);
  EXPECT_EQ(hostility.total, 9.5f);
  EXPECT_EQ(hostility.mean.value_or(-1.0f), 9.5f / 5.0f);
}

TEST(Scoring, ItemsOutsideTheKeyAreNeverRead) {
  ScoreSheet sheet{};
  for (int item : {19, 44, 59, 60, 64, 66, 89}) sheet[item] = 4;
  const Results results = score(sheet);
  for (int i = 1; i <= SUBSCALE_COUNT; ++i) EXPECT_EQ(results[i].total, 0.0f);
}

TEST(Scoring, TotalsAreSinglePrecisionPartialSums) {
  ScoreSheet sheet{};
  // 1e8 + 1 + 1 ... in single precision: each 1 is lost to rounding.
  const int items[] = {1, 4, 12, 27, 40, 42, 48, 49, 52, 53, 56, 58};
  // The large value belongs to the first item, so each 1 is added to it separately. Near 1e8
  // neighbouring floats are 8 apart, so 1e8 + 1 falls back to 1e8. A sum kept in double would
  // reach 100000011 and round to 100000008.
  sheet[items[0]] = 1e8f;
  for (int k = 1; k < 12; ++k) sheet[items[k]] = 1;
  EXPECT_EQ(score(sheet)[1].total, 1e8f);
}

}  // namespace
}  // namespace workflow
