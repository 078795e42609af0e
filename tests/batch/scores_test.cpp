/*
 * Checks the scoring key and what scoreSubject makes of single answer sheets. Each scoring test
 * loads the key, fills a sheet with one value through sheetOf, overwrites the items it is about
 * and scores the sheet under some ScoringRules; NULL_SCORE stands for an item without an answer.
 * Floats are compared with EXPECT_EQ, to the last bit, so the order and precision of the additions
 * matter as much as the formulas.
 */
#include "batch/results/scores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/sheets.h"

namespace batch {
namespace {

using core::NULL_SCORE;
using core::ScoreSheet;

using testing_support::sheetOf;

TEST(ScoringKey, HoldsTheNineSubscalesOfTheProgramAndSevenItemsLeftOver) {
  const ScoringKey key = loadScoringKey();
  // The counts add up to 83; with the seven items of ADDITIONAL_SCALE they cover all 90.
  const std::vector<std::size_t> counts = {12, 10, 9, 13, 10, 6, 7, 6, 10};
  // A set drops duplicates: its size reaches 83 only if no item belongs to two subscales.
  std::set<int> keyed;
  for (int i = 0; i < core::SUBSCALE_COUNT; ++i) {
    EXPECT_EQ(key.items[i].size(), counts[i]) << SCALE_SHORT_NAMES[i];
    EXPECT_TRUE(std::is_sorted(key.items[i].begin(), key.items[i].end())) << SCALE_SHORT_NAMES[i];
    for (int item : key.items[i]) {
      EXPECT_GE(item, 1);
      EXPECT_LE(item, 90);
      keyed.insert(item);
    }
  }
  EXPECT_EQ(keyed.size(), 83u) << "the 83 keyed items are all different";
  EXPECT_EQ(key.items[ADDITIONAL_SCALE], (std::vector<int>{19, 44, 59, 60, 64, 66, 89}));
  for (int item : key.items[ADDITIONAL_SCALE]) EXPECT_EQ(keyed.count(item), 0u) << item;
  EXPECT_EQ(key.names[0], "SOMATIZATION");
  EXPECT_EQ(key.names[8], "PSYCHOTICISM");
}

// One room serves subject after subject: whatever an earlier subject's scores
// left in it (T-scores, a case, a norm group, answers), the next subject's are
// those of a fresh scoring.
TEST(ScoreSubject, ARoomUsedBeforeHoldsTheNextSubjectsScoresOnly) {
  const ScoringKey key = loadScoringKey();
  ScoreSheet earlier = sheetOf(3), next = sheetOf(NULL_SCORE);
  // Two of 90 answers are 2.2 %, below the 50 % asked for further down, so the indices are
  // withheld and the earlier sheet's values must be cleared, not merely overwritten. Item 15 had a
  // 3 in the earlier sheet and has no answer here.
  next[1] = 2, next[15] = NULL_SCORE, next[90] = 1.5f;
  SubjectScores room;
  scoreSubject(earlier, key, ScoringRules{}, room);
  for (ScaleScore& scale : room.scales) scale.t = 70;
  room.gsiT = 71, room.caseness = true, room.normGroup = "clinic";
  scoreSubject(next, key, ScoringRules{50}, room);
  EXPECT_EQ(room, scoreSubject(next, key, ScoringRules{50}));
}

TEST(ScoreSubject, TheGlobalIndicesByHand) {
  const ScoringKey key = loadScoringKey();
  struct Case {
    const char* name;
    ScoreSheet sheet;
    int answered;
    std::optional<float> gsi;
    int pst;
    std::optional<float> psdi;
  };
  // GSI is the total over the answered items, 14 / 10 = 1.4; PST counts the answers above zero;
  // PSDI is the total over PST, 14 / 6. With a PST of 0 there is no PSDI, even where the GSI is 0.
  ScoreSheet mixed = sheetOf(NULL_SCORE);
  // Ten answered: four zeros, then 1 2 3 4 2.5 1.5 (total 14, PST 6).
  const std::pair<int, float> answers[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 1}, {6, 2},
                                           {7, 3}, {8, 4}, {9, 2.5f}, {10, 1.5f}};
  for (auto [item, value] : answers) mixed[item] = value;
  const Case cases[] = {
      {"all unanswered", sheetOf(NULL_SCORE), 0, std::nullopt, 0, std::nullopt},
      {"all zero", sheetOf(0), 90, 0.0f, 0, std::nullopt},
      {"all four", sheetOf(4), 90, 4.0f, 90, 4.0f},
      {"mixed", mixed, 10, 1.4f, 6, 14.0f / 6.0f},
  };
  for (const Case& c : cases) {
    const SubjectScores scores = scoreSubject(c.sheet, key, ScoringRules{});
    EXPECT_EQ(scores.answered, c.answered) << c.name;
    EXPECT_EQ(scores.gsi, c.gsi) << c.name;
    EXPECT_EQ(scores.pst, c.pst) << c.name;
    EXPECT_EQ(scores.psdi, c.psdi) << c.name;
  }
}

TEST(ScoreSubject, ASubscaleWithoutAnswersHasNoMeanAndItem15IsKept) {
  const ScoringKey key = loadScoringKey();
  ScoreSheet sheet = sheetOf(2);
  // The scale keeps its item count of 6 while its answered count falls to 0; dividing by the
  // latter must give no mean.
  for (int item : key.items[5]) sheet[item] = NULL_SCORE;  // HOS
  sheet[15] = 3;
  const SubjectScores scores = scoreSubject(sheet, key, ScoringRules{});
  EXPECT_EQ(scores.scales[5].answered, 0);
  EXPECT_EQ(scores.scales[5].items, 6);
  EXPECT_FALSE(scores.scales[5].mean.has_value());
  EXPECT_EQ(scores.scales[0].mean, 2.0f);
  EXPECT_EQ(scores.scales[ADDITIONAL_SCALE].answered, 7);
  EXPECT_EQ(scores.item15, 3.0f);
  sheet[15] = NULL_SCORE;
  EXPECT_FALSE(scoreSubject(sheet, key, ScoringRules{}).item15.has_value());
}

TEST(ScoreSubject, MinAnsweredAtItsBoundary) {
  const ScoringKey key = loadScoringKey();
  // HOS has 6 items: 3 answered is exactly 50 %.
  ScoreSheet sheet = sheetOf(NULL_SCORE);
  const std::vector<int>& hostility = key.items[5];
  // Three answers of 1 make both the total of 3 and the PST of 3 expected below.
  for (int k = 0; k < 3; ++k) sheet[hostility[k]] = 1;
  struct Case {
    double percent;
    bool hostilityMean;
  };
  // The limit is inclusive: 50 lets 3 of 6 through, 50.001 does not. Of these cases only 0 also
  // lets the indices through.
  const Case cases[] = {{0, true}, {50, true}, {50.001, false}, {100, false}};
  for (const Case& c : cases) {
    const SubjectScores scores = scoreSubject(sheet, key, ScoringRules{c.percent});
    EXPECT_EQ(scores.scales[5].mean.has_value(), c.hostilityMean) << c.percent;
    // The total goes with the mean: no partial total beside the whole ones of others.
    EXPECT_EQ(scores.scales[5].total, c.hostilityMean ? std::optional<float>(3.0f) : std::nullopt) << c.percent;
    EXPECT_EQ(scores.scales[5].answered, 3);
    // 3 of 90 answered: the GSI needs at most 3.33 %, and PST and PSDI go with it.
    const bool indices = c.percent <= 100.0 * 3 / 90;
    EXPECT_EQ(scores.gsi.has_value(), indices) << c.percent;
    EXPECT_EQ(scores.pst, indices ? std::optional<int>(3) : std::nullopt) << c.percent;
    EXPECT_EQ(scores.psdi.has_value(), indices) << c.percent;
    EXPECT_EQ(scores.answered, 3) << c.percent;
    // A scale without any answer: at 0 its total is 0 (the interactive report's); above 0 withheld.
    EXPECT_EQ(scores.scales[0].total, c.percent == 0 ? std::optional<float>(0.0f) : std::nullopt) << c.percent;
    EXPECT_EQ(scores.scales[0].answered, 0);
  }
  // All 90 answered passes even 100 %.
  EXPECT_TRUE(scoreSubject(sheetOf(1), key, ScoringRules{100}).gsi.has_value());
}

TEST(ScoreSubject, TotalsAreSinglePrecisionSumsInKeyOrder) {
  const ScoringKey key = loadScoringKey();
  ScoreSheet sheet = sheetOf(0.1f);
  const SubjectScores scores = scoreSubject(sheet, key, ScoringRules{});
  // 0.1f is not exact in binary, so each addition rounds. Adding it twelve times, once per item of
  // the first scale, repeats those roundings; 12 * 0.1f rounds once and can differ in the last
  // bits.
  float expected = 0;
  for (int k = 0; k < 12; ++k) expected += 0.1f;
  EXPECT_EQ(scores.scales[0].total, expected);
  // The overall total is expected as one running sum over the 90 items; adding up the scales'
  // totals could round differently.
  float all = 0;
  for (int k = 0; k < 90; ++k) all += 0.1f;
  EXPECT_EQ(scores.total, all);
  EXPECT_EQ(scores.gsi, all / 90.0f);
}

}  // namespace
}  // namespace batch
