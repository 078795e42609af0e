#include "textio/text_console.h"
#include "workflow/printing.h"
#include "workflow/steps.h"

namespace workflow {

void scoreSheet(const ScoreSheet& sheet, const ScaleKey& key,
                std::array<SubscaleResult, SUBSCALE_SLOT_LIMIT + 1>& results) {
  for (int i = 1; i <= SUBSCALE_COUNT; ++i) {
    results[i] = SubscaleResult{};
    results[i].nextSlot = 1;
  }
  for (int i = 1; i <= SUBSCALE_COUNT; ++i) {
    SubscaleResult& result = results[i];
    for (int j = 1; j <= key[i].itemCount; ++j) {
      const int item = key[i].itemNumbers[j];
      const float value = sheet[item];
      if (value == NULL_SCORE) continue;
      result.answeredValues[result.nextSlot] = value;
      result.answeredItems[result.nextSlot] = item;
      ++result.nextSlot;
    }
  }
  for (int i = 1; i <= SUBSCALE_COUNT; ++i) {
    SubscaleResult& result = results[i];
    result.answeredCount = result.nextSlot - 1;
    // Each partial sum is held in single precision, in key order.
    float total = 0;
    for (int j = 1; j <= result.answeredCount; ++j) total += result.answeredValues[j];
    result.total = total;
    if (result.answeredCount > 0) result.mean = total / static_cast<float>(result.answeredCount);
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
