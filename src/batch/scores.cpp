/*
 * Puts one sheet through the core's scoring and copies the result into a SubjectScores,
 * withholding means that rest on too few answers. The scoreSubject that returns a value fills a
 * fresh object through the one that writes into the caller's. Scales are matched by index alone,
 * so the key, the core's table and the scores must share one order.
 */
#include "batch/scores.h"

#include "core/scoring.h"

namespace batch {

namespace {

// Whether answered of items reaches the share that a mean needs.
bool enoughAnswered(int answered, int items, const ScoringRules& rules) {
  // With a minimum of 0 percent the comparison below would be 0 >= 0 and let an unanswered scale
  // through.
  if (answered == 0) return false;
  // Reaching the share exactly is enough: at 75 percent of 12 items the bound is 900, so 9 answers
  // pass and 8 (800) do not.
  return 100.0 * answered >= rules.minAnsweredPercent * items;
}

}  // namespace

ScoringKey loadScoringKey() {
  ScoringKey key;
  for (int scale = 0; scale < SCALE_COUNT; ++scale) {
    key.names[scale] = core::SCALES[scale].name;
    key.items[scale].assign(core::SCALES[scale].items.begin(), core::SCALES[scale].items.end());
  }
  return key;
}

SubjectScores scoreSubject(const core::ScoreSheet& sheet, const ScoringKey& key, const ScoringRules& rules) {
  SubjectScores scores;
  scoreSubject(sheet, key, rules, scores);
  return scores;
}

void scoreSubject(const core::ScoreSheet& sheet, const ScoringKey& key, const ScoringRules& rules,
                  SubjectScores& scores) {
  const core::SheetScores scored = core::scoreSheet(sheet);
  for (int scale = 0; scale < SCALE_COUNT; ++scale) {
    const core::ScaleTotals& result = scored.scales[scale];
    ScaleScore& score = scores.scales[scale];
    score.items = static_cast<int>(key.items[scale].size());
    score.answered = result.answeredCount;
    score.total = result.total;
    score.mean = enoughAnswered(score.answered, score.items, rules) ? result.mean : std::nullopt;
    score.t.reset();
  }
  scores.answered = scored.answered;
  scores.total = scored.total;
  scores.pst = scored.pst;
  scores.gsi = enoughAnswered(scores.answered, core::ITEM_COUNT, rules) ? scored.gsi : std::nullopt;
  scores.psdi = scored.psdi;
  // The object may still hold the previous subject's T-score, which would otherwise pass for this
  // one's.
  scores.gsiT.reset();
  scores.item15.reset();
  if (sheet[SUICIDAL_THOUGHTS_ITEM] != core::NULL_SCORE) scores.item15 = sheet[SUICIDAL_THOUGHTS_ITEM];
  scores.caseness.reset();
  scores.normGroup.clear();
  scores.sheet = sheet;
}

std::vector<EndorsedItem> endorsedItems(const SubjectScores& scores, const std::vector<int>& items) {
  std::vector<EndorsedItem> endorsed;
  for (int item : items) {
    const std::optional<float> answer = scores.answer(item);
    if (isEndorsed(answer)) endorsed.push_back({item, *answer});
  }
  return endorsed;
}

}  // namespace batch
