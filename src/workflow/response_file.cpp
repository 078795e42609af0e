#include "textio/failure.h"
#include "textio/line_input.h"
#include "textio/response_file.h"
#include "textio/text_console.h"
#include "textio/text_file.h"
#include "textio/text_rules.h"
#include "workflow/printing.h"
#include "workflow/steps.h"

namespace workflow {

FlowStep responseSave(Layers& layers, Run& run) {
  // A save that fails does not end the program: the typed answers are kept
  // and the patient code is asked again.
  bool toldFolderGone = false;
  for (;;) {
    std::string code = layers.input.promptText("Patients Code (Use last name, initials, DOB, etc.)");
    if (code.empty()) code = DEFAULT_RESPONSE_FILE;
    // What the screen showed is out before the file appears or the save fails.
    layers.screen.flush();
    try {
      textio::writeResponseFile(layers.files, code, run.sheet);
      run.state.patientCode = code;
      return FlowStep::Scoring;
    } catch (const textio::FatalFailure& failure) {
      layers.files.abandonAll();
      printLine(layers.screen, textio::failureText(failure.failure));
      // Said once: then the user knows why every code fails, and can make the folder again.
      if (failure.workingFolderGone && !toldFolderGone) printLine(layers.screen, textio::WORKING_FOLDER_GONE_TEXT);
      toldFolderGone = toldFolderGone || failure.workingFolderGone;
    }
  }
}

FlowStep responseLoad(Layers& layers, Run& run) {
  run.state.loadedFileName = layers.input.promptText("What is the name of your file");
  layers.screen.flush();
  textio::readResponseFile(layers.files, run.state.loadedFileName, run.sheet);
  printEmptyLine(layers.screen);
  if (textio::answersYes(layers.input.promptText("Do you wish to go to data entry mode"))) {
    run.state.currentItem = 1;
    return FlowStep::ItemEntry;
  }
  return FlowStep::Scoring;
}

}  // namespace workflow
