#include "core/scoring.h"

#include <algorithm>

namespace core {

namespace {

// Scores into a result whose positions are all 0 and whose mean is empty.
void scoreInto(const ScoreSheet& sheet, std::span<const int> items, ScaleResult& result) {
  const std::size_t count = std::min(items.size(), static_cast<std::size_t>(SUBSCALE_ITEM_LIMIT));
  int slot = 1;
  // Each partial sum is held in single precision, in key order.
  float total = 0;
  // Without branches, as answered and unanswered items come in no order: every
  // item is written into the next position, which only an answered one keeps,
  // and an unanswered one adds 0, which leaves a sum begun at 0 as it was.
  for (std::size_t j = 0; j < count; ++j) {
    const int item = items[j];
    const ItemValue value = sheet[item];
    const bool answered = value != NULL_SCORE;
    result.answeredValues[slot] = value;
    result.answeredItems[slot] = item;
    total += answered ? value : 0.0f;
    slot += answered ? 1 : 0;
  }
  if (slot <= SUBSCALE_ITEM_LIMIT) {
    // The position after the last answered item holds 0 again.
    result.answeredValues[slot] = 0;
    result.answeredItems[slot] = 0;
  }
  result.nextSlot = slot;
  result.answeredCount = slot - 1;
  result.total = total;
  if (result.answeredCount > 0) result.mean = total / static_cast<float>(result.answeredCount);
}

}  // namespace

ScaleResult scoreScale(const ScoreSheet& sheet, std::span<const int> items) {
  ScaleResult result;
  scoreInto(sheet, items, result);
  return result;
}

SheetScores scoreSheet(const ScoreSheet& sheet) {
  SheetScores scores;
  for (std::size_t scale = 0; scale < SCALES.size(); ++scale) scoreInto(sheet, SCALES[scale].items, scores.scales[scale]);
  float total = 0;
  for (int item = 1; item <= ITEM_COUNT; ++item) {
    const ItemValue value = sheet[item];
    const bool answered = value != NULL_SCORE;
    scores.answered += answered ? 1 : 0;
    total += answered ? value : 0.0f;
    scores.pst += answered && value > 0 ? 1 : 0;
  }
  scores.total = total;
  if (scores.answered > 0) scores.gsi = total / static_cast<float>(scores.answered);
  if (scores.pst > 0) scores.psdi = total / static_cast<float>(scores.pst);
  return scores;
}

}  // namespace core
