/*
 * Checks two decisions about scored tables: whether the answers contradict the coding stated for
 * them, and whether a subject's T scores make a case. For the first, rows are gathered as evidence
 * and then asked for a refusal, its wording, or whether the matter is settled. An answer of 0
 * speaks for 0 to 4 and a 5 for 1 to 5. For the second, T scores are set by hand, and the result
 * may be yes, no or undecided.
 */
#include "batch/read/table_coding.h"

#include <gtest/gtest.h>

#include "batch/results/caseness.h"
#include "support/sheets.h"

namespace batch {
namespace {

using testing_support::sheetOf;

// The evidence of rows, each a sheet of 2s with the given answers at items 1 and 2.
CodingEvidence evidenceOf(std::initializer_list<std::pair<float, float>> rows) {
  CodingEvidence evidence;
  int line = 2;
  for (auto [first, second] : rows) {
    // A 2 is valid in both codings, so the evidence comes from items 1 and 2 alone.
    core::ScoreSheet sheet = sheetOf(2);
    sheet[1] = first;
    sheet[2] = second;
    evidence.add(sheet, "line " + std::to_string(line++));
  }
  return evidence;
}

TEST(TableCoding, RefusedOnlyWhenTheAnswersContradictTheCoding) {
  const AnswerCoding zeroToFour{false}, oneToFive{true};
  struct Case {
    const char* name;
    CodingEvidence evidence;
    bool refusedAsZeroToFour;
    bool refusedAsOneToFive;
  };
  const float none = core::NULL_SCORE;
  // A refusal needs an answer that belongs to the other coding alone and none that belongs to the
  // stated one. With both a 0 and a 5 present, neither coding is refused here.
  const Case cases[] = {
      {"no 0 and no 5", evidenceOf({{1, 2}, {3, none}}), false, false},
      {"a single 5", evidenceOf({{1, 2}, {2, 5}}), true, false},
      {"a single 0", evidenceOf({{1, 0}, {3, 4}}), false, true},
      {"0s and 5s: the rows decide", evidenceOf({{0, 2}, {5, 1}}), false, false},
      {"unanswered is no 0", evidenceOf({{none, none}, {5, 1}}), true, false},
      {"4.5 and 0.5 are neither", evidenceOf({{4.5f, 0.5f}}), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codingRefusal(c.evidence, zeroToFour).has_value(), c.refusedAsZeroToFour) << c.name;
    EXPECT_EQ(codingRefusal(c.evidence, oneToFive).has_value(), c.refusedAsOneToFive) << c.name;
  }
}

TEST(TableCoding, TheMessageGivesTheEvidenceAndTheOption) {
  const CodingEvidence fives = evidenceOf({{1, 2}, {5, 5}, {3, 5}});
  EXPECT_EQ(*codingRefusal(fives, AnswerCoding{false}),
            "the answers look coded 1 to 5: 3 answers of 5 (the first at line 3, item 1) and none of 0; "
            "nothing of it is scored; give --from-1-5 if it is coded 1 to 5");
  const CodingEvidence zero = evidenceOf({{1, 2}, {1, 0}});
  EXPECT_EQ(*codingRefusal(zero, AnswerCoding{true}),
            "the answers look coded 0 to 4, not 1 to 5: 1 answer of 0 (the first at line 3, item 2) and none of "
            "5; nothing of it is scored; leave out --from-1-5 if it is coded 0 to 4");
}

TEST(TableCoding, SettledOnceTheStatedCodingsOwnAnswerIsSeen) {
  // A 5 under 0 to 4 settles nothing, since a later row may still bring a 0. Once a 0 is seen, no
  // further row can lead to a refusal.
  EXPECT_FALSE(codingSettled(evidenceOf({{1, 2}, {5, 4}}), AnswerCoding{false}));
  EXPECT_TRUE(codingSettled(evidenceOf({{1, 2}, {0, 4}}), AnswerCoding{false}));
  EXPECT_FALSE(codingSettled(evidenceOf({{1, 0}}), AnswerCoding{true}));
  EXPECT_TRUE(codingSettled(evidenceOf({{1, 5}}), AnswerCoding{true}));
}

// Fills the scales in order from index 0. The list must not be longer than the scales array, as
// the index is not checked.
SubjectScores withT(std::optional<float> gsi, std::initializer_list<std::optional<float>> subscales) {
  SubjectScores scores;
  scores.gsiT = gsi;
  int i = 0;
  for (std::optional<float> t : subscales) scores.scales[i++].t = t;
  return scores;
}

TEST(Caseness, TheGsiOrTwoSubscalesAtTheThreshold) {
  const std::optional<float> no;
  struct Case {
    const char* name;
    SubjectScores scores;
    std::optional<bool> expected;
  };
  // The result is undecided when a missing T could still tip it: with the GSI at 50, one subscale
  // at 63 and another missing, the missing one might be the second. Two subscales at 63 or more
  // decide it even without a GSI T. The tenth value is ADD, which is left out of the count.
  const Case cases[] = {
      {"all below", withT(62.9f, {62.9f, 62.9f, 50, 50, 50, 50, 50, 50, 50}), false},
      {"the GSI at 63.0", withT(63.0f, {50, 50, 50, 50, 50, 50, 50, 50, 50}), true},
      {"one subscale at 63", withT(62.9f, {63.0f, 62.9f, 50, 50, 50, 50, 50, 50, 50}), false},
      {"two subscales at 63", withT(40, {63.0f, 50, 50, 50, 50, 50, 50, 50, 63.0f}), true},
      {"no GSI T, one subscale: undecided", withT(no, {63, 50, 50, 50, 50, 50, 50, 50, 50}), std::nullopt},
      {"a subscale without T could make two", withT(50, {63, no, 50, 50, 50, 50, 50, 50, 50}), std::nullopt},
      {"two reached, one missing: a case", withT(no, {63, no, 70, 50, 50, 50, 50, 50, 50}), true},
      {"ADD does not count", withT(50, {63, 50, 50, 50, 50, 50, 50, 50, 50, 80}), false},
  };
  // The comparison is between optionals, so undecided and false count as different results.
  for (const Case& c : cases) EXPECT_EQ(isCase(c.scores, CASE_T), c.expected) << c.name;
  // A GSI of 60 is a case here because the threshold passed in is 60; it would be none at CASE_T.
  EXPECT_EQ(isCase(withT(60, {50, 50, 50, 50, 50, 50, 50, 50, 50}), 60), true) << "--case-t";
}

}  // namespace
}  // namespace batch
