#include "textio/line_input.h"
#include "textio/text_console.h"
#include "textio/text_rules.h"
#include "workflow/printing.h"
#include "workflow/steps.h"

namespace workflow {

FlowStep correction(Layers& layers, Run& run) {
  auto& screen = layers.screen;
  float itemNumber = 0;
  std::optional<int16_t> slot;
  // An item number that addresses no slot of the sheet changes nothing: it is asked again.
  do {
    itemNumber = layers.input.promptNumber("ITEM NUMBER YOU WISH TO CORRECT");
    slot = textio::roundToInteger(itemNumber);
  } while (!slot || *slot < 0 || *slot > SHEET_SLOT_LIMIT);

  printPart(screen, "ITEM NUMBER");
  textio::printNumber(screen, itemNumber, textio::PrintSeparator::None);
  printPart(screen, "   -  OLD VALUE:");
  textio::printNumber(screen, run.sheet[*slot], textio::PrintSeparator::LineEnd);
  run.sheet[*slot] = layers.input.promptNumber("    NEW VALUE");
  printPart(screen, "AND FOR ");
  return FlowStep::ItemEntry;
}

}  // namespace workflow
