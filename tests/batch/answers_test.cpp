/*
 * Feeds whole answer sheets to checkAnswers and compares the message that badValuesMessage makes
 * of its result. An empty result means the sheet passed, and in that case the call also shifts 1
 * to 5 answers down to 0 to 4 in the caller's sheet. The coding given to both calls must be the
 * same, since the message names its range.
 */
#include "batch/results/answers.h"

#include <gtest/gtest.h>

#include "support/sheets.h"

namespace batch {
namespace {

using testing_support::sheetOf;

TEST(CheckAnswers, RefusesValuesOutsideTheRangeAndNamesTheFirst) {
  struct Case {
    const char* name;
    float fill;
    std::vector<std::pair<int, float>> values;
    bool fromOneToFive;
    std::string message;
  };
  // The fills 2 and 3 lie inside both ranges, so only the listed items can be refused. In
  // "several", items 3, 7 and 9 fail: 3 is named, the other 2 are counted.
  const Case cases[] = {
      {"in range", 2, {{1, 0}, {2, 4}, {3, 2.5f}, {4, core::NULL_SCORE}}, false, ""},
      {"a 5", 2, {{12, 5}}, false,
       "item 12: value 5 is outside 0 to 4; the data look coded 1 to 5: score them with --from-1-5; not scored"},
      {"several", 2, {{3, -1}, {7, 4.5f}, {9, 7}}, false,
       "item 3: value -1 is outside 0 to 4 (and 2 more items out of range); not scored"},
      {"1 to 5 data", 3, {{1, 1}, {2, 5}, {3, core::NULL_SCORE}}, true, ""},
      {"a 0 in 1 to 5 data", 3, {{8, 0}}, true, "item 8: value 0 is outside 1 to 5 (--from-1-5); not scored"},
      {"a 6 in 1 to 5 data", 3, {{8, 6}}, true, "item 8: value 6 is outside 1 to 5 (--from-1-5); not scored"},
  };
  for (const Case& c : cases) {
    core::ScoreSheet sheet = sheetOf(c.fill);
    for (auto [item, value] : c.values) sheet[item] = value;
    const AnswerCoding coding{c.fromOneToFive};
    EXPECT_EQ(badValuesMessage(checkAnswers(sheet, coding), coding), c.message) << c.name;
  }
  core::ScoreSheet sheet = sheetOf(5);
  sheet[4] = core::NULL_SCORE;
  EXPECT_TRUE(checkAnswers(sheet, AnswerCoding{true}).empty());
  EXPECT_EQ(sheet[1], 4.0f) << "1 taken off";
  EXPECT_EQ(sheet[4], core::NULL_SCORE) << "unanswered stays unanswered";
}

}  // namespace
}  // namespace batch
