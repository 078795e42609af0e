#include "batch/scores.h"

#include <algorithm>

#include "textio/data_list.h"
#include "workflow/scale_key.h"
#include "workflow/steps.h"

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
  textio::DataList data(workflow::scaleKeyData());
  workflow::readSubscaleNames(data, key.subscales);
  workflow::readSubscaleItems(data, key.subscales);

  std::array<bool, workflow::ITEM_COUNT + 1> keyed{};
  for (int i = 1; i <= workflow::SUBSCALE_COUNT; ++i) {
    const workflow::Subscale& row = key.subscales[i];
    key.names[i - 1] = row.name;
    for (int j = 1; j <= row.itemCount; ++j) {
      key.items[i - 1].push_back(row.itemNumbers[j]);
      if (row.itemNumbers[j] >= 1 && row.itemNumbers[j] <= workflow::ITEM_COUNT) keyed[row.itemNumbers[j]] = true;
    }
  }
  workflow::Subscale& additional = key.additional[1];
  additional.name = "ADDITIONAL ITEMS";
  for (int item = 1; item <= workflow::ITEM_COUNT; ++item) {
    if (keyed[item] || additional.itemCount == workflow::SUBSCALE_ITEM_LIMIT) continue;
    additional.itemNumbers[++additional.itemCount] = item;
    key.items[ADDITIONAL_SCALE].push_back(item);
  }
  key.names[ADDITIONAL_SCALE] = additional.name;
  return key;
}

SubjectScores scoreSubject(const workflow::ScoreSheet& sheet, const ScoringKey& key, const ScoringRules& rules) {
  SubjectScores scores;
  // The subscales and the additional items go through the interactive
  // program's scoring, so that every total and mean is the report's.
  std::array<workflow::SubscaleResult, workflow::SUBSCALE_SLOT_LIMIT + 1> results{};
  workflow::scoreSheet(sheet, key.subscales, results);
  std::array<workflow::SubscaleResult, workflow::SUBSCALE_SLOT_LIMIT + 1> additional{};
  workflow::scoreSheet(sheet, key.additional, additional);

  for (int scale = 0; scale < SCALE_COUNT; ++scale) {
    const workflow::SubscaleResult& result = scale == ADDITIONAL_SCALE ? additional[1] : results[scale + 1];
    ScaleScore& score = scores.scales[scale];
    score.items = static_cast<int>(key.items[scale].size());
    score.answered = result.answeredCount;
    score.total = result.total;
    if (enoughAnswered(score.answered, score.items, rules)) score.mean = result.mean;
  }

  // The global indices: single-precision partial sums in item order.
  float total = 0;
  for (int item = 1; item <= workflow::ITEM_COUNT; ++item) {
    const float value = sheet[item];
    if (value == workflow::NULL_SCORE) continue;
    ++scores.answered;
    total += value;
    if (value > 0) ++scores.pst;
  }
  scores.total = total;
  if (enoughAnswered(scores.answered, workflow::ITEM_COUNT, rules))
    scores.gsi = total / static_cast<float>(scores.answered);
  if (scores.pst > 0) scores.psdi = total / static_cast<float>(scores.pst);
  if (sheet[SUICIDAL_THOUGHTS_ITEM] != workflow::NULL_SCORE) scores.item15 = sheet[SUICIDAL_THOUGHTS_ITEM];
  return scores;
}

}  // namespace batch
