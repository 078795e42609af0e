/*
 * Runs a set as a state machine: each step returns the one that follows, and the loop dispatches
 * it until End. Start must come before KeyLoad, because Start wipes the whole run, including the
 * key that KeyLoad fills.
 */
#include "workflow/flow.h"

#include "textio/endings.h"
#include "textio/text_console.h"
#include "workflow/scale_key.h"
#include "workflow/steps.h"

namespace workflow {

void runFlow(Layers& layers, Run& run) {
  FlowStep step = FlowStep::Start;
  while (step != FlowStep::End) step = runStep(step, layers, run);
}

FlowStep runStep(FlowStep step, Layers& layers, Run& run) {
  switch (step) {
    case FlowStep::Start: return start(layers, run);
    case FlowStep::KeyLoad: return keyLoad(layers, run);
    case FlowStep::ItemEntry: return itemEntry(layers, run);
    case FlowStep::Correction: return correction(layers, run);
    case FlowStep::ResponseLoad: return responseLoad(layers, run);
    case FlowStep::ResponseSave: return responseSave(layers, run);
    case FlowStep::Scoring: return scoring(layers, run);
    case FlowStep::Report: return report(layers, run);
    case FlowStep::End: break;
  }
  return FlowStep::End;
}

FlowStep start(Layers& layers, Run& run) {
  layers.screen.clearScreen();
  layers.screen.functionKeyLineOff();
  // The wipe must precede the continuationWord assignment below, which it would otherwise erase.
  run = Run{};
  layers.endings.resetRun();
  run.state.continuationWord = CONTINUATION_BEGIN;
  showInstructions(layers, run.state);
  return FlowStep::KeyLoad;
}

FlowStep keyLoad(Layers& layers, Run& run) {
  readSubscaleNames(layers.data, run.key);
  // From here on, INST during item entry ends with this wording instead of BEGIN.
  run.state.continuationWord = CONTINUATION_ENTRY;
  run.answerMin = ANSWER_MIN;
  run.answerMax = ANSWER_MAX;
  layers.screen.clearScreen();
  // The names were read first because the data list is taken in sequence.
  readSubscaleItems(layers.data, run.key);
  run.state.currentItem = 1;
  return FlowStep::ItemEntry;
}

}  // namespace workflow
