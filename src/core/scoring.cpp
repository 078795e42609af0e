#include "core/scoring.h"

#include <algorithm>

namespace core {

ScaleTotals scaleTotals(const ScoreSheet& sheet, std::span<const int> items) {
  ScaleTotals totals;
  // Each partial sum is held in single precision, in key order. Without
  // branches, as answered and unanswered items come in no order: an unanswered
  // item adds 0, which leaves a sum begun at 0 as it was.
  float total = 0;
  int answered = 0;
  for (const int item : items) {
    const ItemValue value = sheet[item];
    const bool isAnswered = value != NULL_SCORE;
    total += isAnswered ? value : 0.0f;
    answered += isAnswered ? 1 : 0;
  }
  totals.answeredCount = answered;
  totals.total = total;
  if (answered > 0) totals.mean = total / static_cast<float>(answered);
  return totals;
}

ScaleResult scoreScale(const ScoreSheet& sheet, std::span<const int> items) {
  items = items.first(std::min(items.size(), static_cast<std::size_t>(SUBSCALE_ITEM_LIMIT)));
  const ScaleTotals totals = scaleTotals(sheet, items);
  ScaleResult result;
  result.answeredCount = totals.answeredCount;
  result.total = totals.total;
  result.mean = totals.mean;
  int slot = 1;
  for (const int item : items) {
    if (sheet[item] == NULL_SCORE) continue;
    result.answeredValues[slot] = sheet[item];
    result.answeredItems[slot] = item;
    ++slot;
  }
  result.nextSlot = slot;
  return result;
}

SheetScores scoreSheet(const ScoreSheet& sheet) {
  SheetScores scores;
  for (std::size_t scale = 0; scale < SCALES.size(); ++scale) scores.scales[scale] = scaleTotals(sheet, SCALES[scale].items);
  float total = 0;
  int answered = 0, pst = 0;
  for (int item = 1; item <= ITEM_COUNT; ++item) {
    const ItemValue value = sheet[item];
    const bool isAnswered = value != NULL_SCORE;
    answered += isAnswered ? 1 : 0;
    total += isAnswered ? value : 0.0f;
    pst += isAnswered && value > 0 ? 1 : 0;
  }
  scores.answered = answered;
  scores.total = total;
  scores.pst = pst;
  if (answered > 0) scores.gsi = total / static_cast<float>(answered);
  if (pst > 0) scores.psdi = total / static_cast<float>(pst);
  return scores;
}

}  // namespace core
