#include "core/scoring.h"

#include <algorithm>

namespace core {

ScaleResult scoreScale(const ScoreSheet& sheet, std::span<const int> items) {
  ScaleResult result;
  result.nextSlot = 1;
  const std::size_t count = std::min(items.size(), static_cast<std::size_t>(SUBSCALE_ITEM_LIMIT));
  for (std::size_t j = 0; j < count; ++j) {
    const int item = items[j];
    const ItemValue value = sheet[static_cast<std::size_t>(item)];
    if (value == NULL_SCORE) continue;
    result.answeredValues[static_cast<std::size_t>(result.nextSlot)] = value;
    result.answeredItems[static_cast<std::size_t>(result.nextSlot)] = item;
    ++result.nextSlot;
  }
  result.answeredCount = result.nextSlot - 1;
  // Each partial sum is held in single precision, in key order.
  float total = 0;
  for (int j = 1; j <= result.answeredCount; ++j) total += result.answeredValues[static_cast<std::size_t>(j)];
  result.total = total;
  if (result.answeredCount > 0) result.mean = total / static_cast<float>(result.answeredCount);
  return result;
}

SheetScores scoreSheet(const ScoreSheet& sheet) {
  SheetScores scores;
  for (std::size_t scale = 0; scale < SCALES.size(); ++scale) scores.scales[scale] = scoreScale(sheet, SCALES[scale].items);
  float total = 0;
  for (int item = 1; item <= ITEM_COUNT; ++item) {
    const ItemValue value = sheet[static_cast<std::size_t>(item)];
    if (value == NULL_SCORE) continue;
    ++scores.answered;
    total += value;
    if (value > 0) ++scores.pst;
  }
  scores.total = total;
  if (scores.answered > 0) scores.gsi = total / static_cast<float>(scores.answered);
  if (scores.pst > 0) scores.psdi = total / static_cast<float>(scores.pst);
  return scores;
}

}  // namespace core
