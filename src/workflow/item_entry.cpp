/*
 * Asks for the items in turn, starting at run.state.currentItem, and either stores an answer in
 * the sheet or obeys a command. The position lives in the run state, so Correction can leave this
 * step and come back to the same item. Passing the last item or typing "$" leads to the save step.
 */
#include "textio/line_input.h"
#include "textio/text_console.h"
#include "textio/text_rules.h"
#include "workflow/printing.h"
#include "workflow/steps.h"

namespace workflow {
namespace {

enum class Outcome { Next, AskAgain, Leave };

// Asks for confirmation of LOAD; only "Y" or "y" confirms.
bool confirmLoad(Layers& layers) {
  auto& screen = layers.screen;
  printLine(screen, "This command will replace all values in memory with those on disk.");
  printEmptyLine(screen);
  printPart(screen, "Do you still want to use");
  std::string answer = layers.input.promptText(" this function");
  printEmptyLine(screen);
  printEmptyLine(screen);
  // The whole answer is compared, so "Yes" declines here, although answersYes would accept it.
  return answer == "Y" || answer == "y";
}

}  // namespace

FlowStep itemEntry(Layers& layers, Run& run) {
  auto& screen = layers.screen;
  // This is a reference: each increment below moves the position that other steps see.
  auto& item = run.state.currentItem;
  while (item <= ITEM_COUNT) {
    printPart(screen, "ITEM #");
    textio::printNumber(screen, static_cast<float>(item), textio::PrintSeparator::None);
    const std::string entry = layers.input.promptText("");

    if (entry == "@") {
      ++item;
      continue;
    }
    if (entry == "$") return FlowStep::ResponseSave;
    if (entry == "INST" || entry == "inst") {
      showInstructions(layers, run.state);
      continue;
    }
    printEmptyLine(screen);
    if ((entry == "LOAD" || entry == "load") && confirmLoad(layers)) return FlowStep::ResponseLoad;
    if (entry == "*") return FlowStep::Correction;
    if (entry == "#") {
      // The null score is stored directly and does not pass the range test below.
      run.sheet[item] = NULL_SCORE;
      ++item;
      continue;
    }
    // The range test is made on the full double: 4.0000001 is refused although
    // it would be stored as 4.
    const double value = textio::textToNumberOrFail(entry);
    if (value > run.answerMax || value < run.answerMin) {
      printPart(screen, "Value out of range.  Answer with a number between ");
      textio::printNumber(screen, run.answerMin, textio::PrintSeparator::None);
      printPart(screen, " and ");
      textio::printNumber(screen, run.answerMax, textio::PrintSeparator::None);
      printLine(screen, ".");
      continue;
    }
    // An empty entry reads as 0, which passes a range starting at 0, so without this test a bare
    // ENTER would be stored as a score of 0.
    if (entry.empty()) {
      printLine(screen, "Use the   #   symbol to indicate no answer.");
      continue;
    }
    run.sheet[item] = static_cast<float>(value);
    ++item;
  }
  return FlowStep::ResponseSave;
}

}  // namespace workflow
