#pragma once
// Double-entry verification: two entries of the same form compared item by
// item, as the program stores the values (single precision).

#include <optional>
#include <string>
#include <vector>

#include "batch/score_formats.h"
#include "core/sheet.h"

namespace batch {

/// One item on which the entries differ; empty for unanswered.
struct ItemDifference {
  int item = 0;
  std::optional<float> first;
  std::optional<float> second;
};

/// The items 1 to 90 on which the two sheets differ, in item order.
std::vector<ItemDifference> differingItems(const core::ScoreSheet& first, const core::ScoreSheet& second);

/// The list in a format (table: with the summary line; csv: item,first,second;
/// json: one object per item).
std::string formatDifferences(Format format, const std::vector<ItemDifference>& differences,
                              const std::string& firstSource, const std::string& secondSource);

}  // namespace batch
