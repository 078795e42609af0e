#pragma once
// The answer sheet of one subject and the constants of the checklist.

#include <array>

namespace core {

/// The items of the checklist, numbered 1 to 90.
inline constexpr int ITEM_COUNT = 90;
/// The subscales of the key, numbered 1 to 9.
inline constexpr int SUBSCALE_COUNT = 9;
/// A sheet has the slots 0 to 100; slot 0 and the slots above 90 are never scored.
inline constexpr int SHEET_SLOT_LIMIT = 100;
/// Per-subscale tables have the slots 0 to 10.
inline constexpr int SUBSCALE_SLOT_LIMIT = 10;
/// A subscale row has the positions 0 to 15; position 0 stays empty.
inline constexpr int SUBSCALE_ITEM_LIMIT = 15;

/// One item's value: an answer 0 to 4 (fractions included), or NULL_SCORE.
using ItemValue = float;

inline constexpr ItemValue ANSWER_MIN = 0;
inline constexpr ItemValue ANSWER_MAX = 4;
/// The value of an item without an answer.
inline constexpr ItemValue NULL_SCORE = -9999;

/// The answers of one subject: slots 0 to 100, items 1 to 90 are the checklist.
using ScoreSheet = std::array<ItemValue, SHEET_SLOT_LIMIT + 1>;

}  // namespace core
