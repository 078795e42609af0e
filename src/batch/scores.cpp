#include "batch/scores.h"

#include "core/scoring.h"

namespace batch {

namespace {

// Whether answered of items reaches the share that a mean needs.
bool enoughAnswered(int answered, int items, const ScoringRules& rules) {
  if (answered == 0) return false;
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
  const core::SheetScores scored = core::scoreSheet(sheet);
  for (int scale = 0; scale < SCALE_COUNT; ++scale) {
    const core::ScaleTotals& result = scored.scales[scale];
    ScaleScore& score = scores.scales[scale];
    score.items = static_cast<int>(key.items[scale].size());
    score.answered = result.answeredCount;
    score.total = result.total;
    if (enoughAnswered(score.answered, score.items, rules)) score.mean = result.mean;
  }
  scores.answered = scored.answered;
  scores.total = scored.total;
  scores.pst = scored.pst;
  if (enoughAnswered(scores.answered, core::ITEM_COUNT, rules)) scores.gsi = scored.gsi;
  scores.psdi = scored.psdi;
  if (sheet[SUICIDAL_THOUGHTS_ITEM] != core::NULL_SCORE) scores.item15 = sheet[SUICIDAL_THOUGHTS_ITEM];
  scores.sheet = sheet;
  return scores;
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
