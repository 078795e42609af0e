#pragma once
// The scoring arithmetic: a scale's answered items, total and mean, and the
// global indices of a sheet (GSI, PST, PSDI), every sum a single-precision
// partial sum in key or item order.

#include <array>
#include <optional>
#include <span>

#include "core/scale_table.h"
#include "core/sheet.h"

namespace core {

/// A scale's counts and sums, without the lists of its answered items.
struct ScaleTotals {
  int answeredCount = 0;      ///< items of the scale that do not hold NULL_SCORE
  float total = 0;            ///< the answered values added in key order
  std::optional<float> mean;  ///< total / answeredCount; empty when none is answered
};

/// The totals of the items of one scale: every value but NULL_SCORE counts, whatever its size.
ScaleTotals scaleTotals(const ScoreSheet& sheet, std::span<const int> items);

/// The scoring of one scale, with the lists that a report shows.
struct ScaleResult {
  std::array<ItemValue, SUBSCALE_ITEM_LIMIT + 1> answeredValues{};  ///< positions 1 to answeredCount
  std::array<int, SUBSCALE_ITEM_LIMIT + 1> answeredItems{};          ///< the item of each value
  int nextSlot = 0;           ///< the position after the last answered item
  int answeredCount = 0;      ///< items of the scale that do not hold NULL_SCORE
  float total = 0;            ///< the answered values added in key order
  std::optional<float> mean;  ///< total / answeredCount; empty when none is answered
};

/// Scores the items of one scale (at most SUBSCALE_ITEM_LIMIT; later ones are
/// not read): every value but NULL_SCORE counts, whatever its size.
ScaleResult scoreScale(const ScoreSheet& sheet, std::span<const int> items);

/// Everything the key gives for one sheet.
struct SheetScores {
  std::array<ScaleTotals, SCALE_COUNT> scales{};  ///< in the order of SCALES
  int answered = 0;           ///< answered items of the 90
  float total = 0;            ///< the answered values added in item order
  int pst = 0;                ///< answered items above 0
  std::optional<float> gsi;   ///< total / answered; empty when none is answered
  std::optional<float> psdi;  ///< total / pst; empty when pst is 0
};

/// Scores items 1 to 90 of a sheet with the constant key.
SheetScores scoreSheet(const ScoreSheet& sheet);

}  // namespace core
