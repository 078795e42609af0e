#include "core/scoring.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "core/wide_loops.h"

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

namespace {

// The largest whole answer that the quick scoring takes: 90 of them add up to
// below 2^20, so that every sum is a whole number that a single holds exactly.
constexpr float WHOLE_LIMIT = 1000;
// Added to a value 0 to 2^22, 2^23 leaves the value rounded to a whole number
// in the low bits of the single's significand: a whole value without a cast.
constexpr float ROUNDING = 8388608.0f;
constexpr std::uint32_t SIGNIFICAND = (1u << 23) - 1;
// An item in one word: 1 in the bits from COUNT_SHIFT on when it is answered,
// its value in the bits below. Added over up to 90 items, the count and the
// total stay apart.
constexpr int COUNT_SHIFT = 20;
using PackedItems = std::array<std::uint32_t, ITEM_COUNT + 1>;

int countOf(std::uint32_t sum) { return static_cast<int>(sum >> COUNT_SHIFT); }
float totalOf(std::uint32_t sum) { return static_cast<float>(sum & ((1u << COUNT_SHIFT) - 1)); }
std::optional<float> meanOf(float total, int count) {
  if (count == 0) return std::nullopt;
  return total / static_cast<float>(count);
}

// Scores a sheet whose answers are all whole numbers 0 to WHOLE_LIMIT (every
// checked sheet of a table): as every partial sum is a whole number that a
// single holds exactly, the sums in whole numbers are the single-precision
// sums in key and item order, bit for bit. False, scoring nothing, for any other sheet.
CORE_WIDE_LOOPS bool scoreWholeSheet(const ScoreSheet& sheet, SheetScores& scores) {
  // One pass without a branch: bit operations on 0 and 1, as items come in no order.
  PackedItems packed;  // each item's word is written first
  packed[0] = 0;
  std::uint32_t whole = 1, all = 0;
  int pst = 0;
  for (int item = 1; item <= ITEM_COUNT; ++item) {
    const ItemValue value = sheet[item];
    const std::uint32_t answered = value != NULL_SCORE;
    const float rounded = value + ROUNDING;
    const std::uint32_t number = std::bit_cast<std::uint32_t>(rounded) & SIGNIFICAND;
    // A NaN fails every comparison, so it is no whole number either.
    const std::uint32_t fits = (value >= 0) & (value <= WHOLE_LIMIT) & (rounded - ROUNDING == value);
    whole &= (answered ^ 1u) | fits;
    packed[item] = (number | (1u << COUNT_SHIFT)) & (0u - answered);
    all += packed[item];
    pst += static_cast<int>(answered & (number != 0));
  }
  if (whole == 0) return false;
  // Whole numbers add up alike in any order: each item into its scale's sum,
  // the loop unrolled so that the scale of each item is known when compiled.
  std::array<std::uint32_t, SCALE_COUNT> sums{};
#pragma GCC unroll 90
  for (int item = 1; item <= ITEM_COUNT; ++item) sums[SCALE_OF_ITEM[item]] += packed[item];
  for (std::size_t scale = 0; scale < SCALES.size(); ++scale) {
    const std::uint32_t sum = sums[scale];
    ScaleTotals& totals = scores.scales[scale];
    totals.answeredCount = countOf(sum);
    totals.total = totalOf(sum);
    totals.mean = meanOf(totals.total, totals.answeredCount);
  }
  scores.answered = countOf(all);
  scores.total = totalOf(all);
  scores.pst = pst;
  scores.gsi = meanOf(scores.total, scores.answered);
  scores.psdi = meanOf(scores.total, pst);
  return true;
}

}  // namespace

SheetScores scoreSheet(const ScoreSheet& sheet) {
  SheetScores scores;
  if (scoreWholeSheet(sheet, scores)) return scores;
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
  scores.gsi = meanOf(total, answered);
  scores.psdi = meanOf(total, pst);
  return scores;
}

}  // namespace core
