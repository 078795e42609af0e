/*
 * Turns a run's answers into one result per subscale. The step prints a notice, has scoreSheet
 * fill run.results from the run's sheet and key, and hands on to the report.
 */
#include "core/scoring.h"

#include <algorithm>
#include <span>

#include "textio/text_console.h"
#include "workflow/printing.h"
#include "workflow/steps.h"

namespace workflow {

void scoreSheet(const ScoreSheet& sheet, const ScaleKey& key,
                std::array<SubscaleResult, SUBSCALE_SLOT_LIMIT + 1>& results) {
  for (int i = 1; i <= SUBSCALE_COUNT; ++i) {
    const Subscale& row = key[i];
    // Item numbers start at slot 1, so subspan skips slot 0. Without the clamp a negative
    // itemCount would turn into a huge std::size_t.
    const std::size_t count = static_cast<std::size_t>(std::clamp(row.itemCount, 0, SUBSCALE_ITEM_LIMIT));
    results[i] = core::scoreScale(sheet, std::span<const int>(row.itemNumbers).subspan(1, count));
  }
}

FlowStep scoring(Layers& layers, Run& run) {
  auto& screen = layers.screen;
  printEmptyLine(screen);
  printLine(screen, "The computer is sorting the raw data into the 9 subgroups.");
  for (int i = 0; i < 3; ++i) printEmptyLine(screen);
  scoreSheet(run.sheet, run.key, run.results);
  return FlowStep::Report;
}

}  // namespace workflow
