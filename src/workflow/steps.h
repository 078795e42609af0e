#pragma once
// The steps of a set, each in its own unit.

#include "workflow/run.h"

namespace workflow {

/// Shows the four instruction screens; the last ends in "HIT ENTER TO " and the continuation word.
void showInstructions(Layers& layers, const RunState& state);

/// Asks the items from currentItem to 90 and acts on the entry commands.
FlowStep itemEntry(Layers& layers, Run& run);

/// Changes one item chosen by its number, then returns to the same item prompt.
FlowStep correction(Layers& layers, Run& run);

/// Saves the sheet under the patient code.
FlowStep responseSave(Layers& layers, Run& run);

/// Loads a saved sheet; then entry from item 1 or straight to scoring.
FlowStep responseLoad(Layers& layers, Run& run);

/// Sorts the answered items into the subscales with their totals and means.
FlowStep scoring(Layers& layers, Run& run);

/// The scoring itself, without the notice: fills run.results from the sheet and key.
void scoreSheet(const ScoreSheet& sheet, const ScaleKey& key,
                std::array<SubscaleResult, SUBSCALE_SLOT_LIMIT + 1>& results);

/// Prints the report and asks whether another set follows.
FlowStep report(Layers& layers, Run& run);

}  // namespace workflow
