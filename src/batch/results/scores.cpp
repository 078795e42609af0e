/*
 * Turns one answer sheet into a subject's scores, with the sums taken from core::scoreSheet. The
 * code here settles which of those numbers are kept and which are left empty, by the share of
 * items answered. Values that need norms are emptied on each scoring, so none survives from a
 * subject scored earlier into the same object.
 */
#include "batch/results/scores.h"

#include "core/scoring.h"

namespace batch {

namespace {

// Whether answered of items reaches the share that a mean needs.
bool enoughAnswered(int answered, int items, const ScoringRules& rules) {
  // At a minimum of 0 percent the comparison below would hold even for 0 answers, so this case is
  // turned away first.
  if (answered == 0) return false;
  // For 10 items and a minimum of 75 percent, 7 answers give 700 against 750 and fall short; 8
  // give 800 and suffice.
  return 100.0 * answered >= rules.minAnsweredPercent * items;
}

// Whether the rules withhold the numbers of too few answered items (not only a
// mean without any answer).
bool withholds(const ScoringRules& rules) { return rules.minAnsweredPercent > 0; }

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
    const bool enough = enoughAnswered(score.answered, score.items, rules);
    // With a minimum of 0 and no answers, the total is kept while the mean is empty; below a
    // minimum above 0, both are empty.
    score.total = enough || !withholds(rules) ? std::optional<float>(result.total) : std::nullopt;
    score.mean = enough ? result.mean : std::nullopt;
    score.t.reset();
  }
  scores.answered = scored.answered;
  scores.total = scored.total;
  // The global indices go together: a GSI withheld withholds PST and PSDI too.
  const bool enough = enoughAnswered(scores.answered, core::ITEM_COUNT, rules);
  const bool indices = enough || !withholds(rules);
  scores.pst = indices ? std::optional<int>(scored.pst) : std::nullopt;
  scores.gsi = enough ? scored.gsi : std::nullopt;
  scores.psdi = indices ? scored.psdi : std::nullopt;
  scores.gsiT.reset();
  scores.item15.reset();
  // An answer of 0 is kept as an answer; only NULL_SCORE leaves the field empty.
  if (sheet[SUICIDAL_THOUGHTS_ITEM] != core::NULL_SCORE) scores.item15 = sheet[SUICIDAL_THOUGHTS_ITEM];
  scores.caseness.reset();
  scores.normGroup.clear();
  scores.sheet = sheet;
}

// Keeps the order of the list given, and each number must be an item from 1 to 90, as it indexes
// the sheet.
std::vector<EndorsedItem> endorsedItems(const SubjectScores& scores, const std::vector<int>& items) {
  std::vector<EndorsedItem> endorsed;
  for (int item : items) {
    const std::optional<float> answer = scores.answer(item);
    if (isEndorsed(answer)) endorsed.push_back({item, *answer});
  }
  return endorsed;
}

}  // namespace batch
