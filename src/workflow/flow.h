#pragma once
// The order of the steps of a run, from the first screen to the last set.

#include "workflow/run.h"

namespace workflow {

/// Runs sets until the user declines another; returns at the End step.
void runFlow(Layers& layers, Run& run);

/// One step: does its work and names the step that follows.
FlowStep runStep(FlowStep step, Layers& layers, Run& run);

/// Clears the screen, resets the run and shows the instructions.
FlowStep start(Layers& layers, Run& run);

/// Reads the scale key and readies item entry at item 1.
FlowStep keyLoad(Layers& layers, Run& run);

}  // namespace workflow
