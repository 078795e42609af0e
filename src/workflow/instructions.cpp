/*
 * Shows the four instruction screens in a fixed order, each held by a prompt until the user goes
 * on. They appear at the start of a set and again whenever INST is typed during item entry. The
 * run state is only read, so the caller resumes at the same item. The commands described here are
 * carried out by item entry, so wording and behavior have to be changed together.
 */
#include <string>

#include "textio/line_input.h"
#include "textio/text_console.h"
#include "workflow/printing.h"
#include "workflow/steps.h"

namespace workflow {
namespace {

void commandTitle(textio::OutputChannel& screen, std::string_view command) {
  // The command is copied into a std::string so that it can be joined to the literals; "*" gives
  // Function : "*".
  printLine(screen, "Function : \"" + std::string(command) + "\"");
}

// The parentheses matter: with braces, 80 and '-' would be taken as two characters instead of a
// count and a fill.
void dashLine(textio::OutputChannel& screen) { printLine(screen, std::string(80, '-')); }

void emptyLines(textio::OutputChannel& screen, int count) {
  for (int i = 0; i < count; ++i) printEmptyLine(screen);
}

void commandsScreen(Layers& layers) {
  auto& screen = layers.screen;
  screen.clearScreen();
  printEmptyLine(screen);
  printLine(screen, "                          SCL-90 SCORING PROGRAM");
  emptyLines(screen, 2);
  printLine(screen, "Enter score for each item from SCL-90 Scale.  Hit ENTER after each item.");
  printEmptyLine(screen);
  // Item entry compares commands exactly. It also takes "load" and "inst", but a mixed form such
  // as "Load" is not recognized as the command.
  printLine(screen, "All input must be numeric or caps.  Set CAPS LOCK to ON.");
  // The range is fixed text here, while item entry tests against answerMin and answerMax; a new
  // range must be changed in both places.
  printLine(screen, "You must enter 0, 1, 2, 3, or 4 or a command as listed below.");
  emptyLines(screen, 2);
  printLine(screen, "ADDED COMMANDS     FUNCTION");
  printLine(screen, "--------------     --------");
  printLine(screen, "*                  Corrects an entry");
  printLine(screen, "LOAD               Loads in a previously created SCL-90 data file");
  printLine(screen, "@                  Skips over a question");
  printLine(screen, "#                  Null entry character (no answer)");
  printLine(screen, "$                  Ends data entry session before 90th item");
  printLine(screen, "INST               Returns to instructions");
  printEmptyLine(screen);
  printLine(screen, "These commands will be described on the following screens.");
  emptyLines(screen, 2);
  // The reply is dropped; the prompt is there to hold the screen, since the next one begins by
  // clearing it.
  layers.input.promptLine("---------- Hit ENTER to continue ----------");
}

void correctionAndLoadScreen(Layers& layers) {
  auto& screen = layers.screen;
  screen.clearScreen();
  printEmptyLine(screen);
  commandTitle(screen, "*");
  printLine(screen, "Entry Correction ");
  printEmptyLine(screen);
  printLine(screen,
            "To correct an entry, enter a  *  symbol for your entry.  You will then be asked which entry to correct.");
  emptyLines(screen, 4);
  dashLine(screen);
  commandTitle(screen, "LOAD");
  printLine(screen, "LOADing in a previously entered SCL-90 data file from disk.");
  printEmptyLine(screen);
  printLine(screen, "To load in a file saved on disk, enter the word   LOAD   as your entry.");
  printLine(screen, "After confirming your request, you will be asked the name of your file.");
  printPart(screen, "Upon entering the file's name you will then have the option of 1) returning to");
  printLine(screen,
            "the data entry mode to amend incorrect entries, 2) add new ones, or 3) going to the Summary section.");
  printEmptyLine(screen);
  layers.input.promptLine("-------- Hit ENTER to continue--------");
}

void skipAndNullScreen(Layers& layers) {
  auto& screen = layers.screen;
  screen.clearScreen();
  printEmptyLine(screen);
  commandTitle(screen, "@");
  printLine(screen, "Skipping over an entry");
  printEmptyLine(screen);
  printLine(screen, "When editing or adding entries to a previously entered SCL-90 disk data file");
  // Item entry does this by advancing currentItem without writing the sheet, so a loaded score
  // stays in its slot.
  printLine(screen, "this option allows you to skip over an entry without changing its present value.");
  emptyLines(screen, 2);
  dashLine(screen);
  commandTitle(screen, "#");
  printLine(screen, "Null Value");
  printEmptyLine(screen);
  printLine(screen, "Enter the Null Value or     #    symbol as your entry when there is no data for");
  printLine(screen, "a particular entry.  It advises the summary section to ignore that item in its  averages.");
  emptyLines(screen, 2);
  layers.input.promptLine("-------------- Hit ENTER to continue ------------");
}

// This is the one screen that needs the run state, for the wording of its closing prompt.
void endAndInstructionsScreen(Layers& layers, const RunState& state) {
  auto& screen = layers.screen;
  screen.clearScreen();
  printEmptyLine(screen);
  commandTitle(screen, "$");
  printLine(screen, "Premature end to data entry session");
  printEmptyLine(screen);
  // Ending early leads to the save step, which still writes all items; those not reached go out
  // with the values the sheet already holds.
  printLine(screen, "To end the data entry session before the 90th entry, enter a dollar sign ($) as");
  printLine(screen,
            "your entry.  This option is useful after the editing of previously entered      SCL-90 disk data files.");
  printEmptyLine(screen);
  dashLine(screen);
  commandTitle(screen, "INST");
  printLine(screen, "Instructions");
  printEmptyLine(screen);
  printLine(screen, "Type the word  INST  to return to these instructions.");
  emptyLines(screen, 4);
  // The closing prompt is one line built from three outputs, giving "HIT ENTER TO BEGIN" at the
  // start of a set. The caller must set continuationWord beforehand, or the line stops after "TO
  // ".
  printPart(screen, "HIT ENTER TO ");
  printPart(screen, state.continuationWord);
  layers.input.promptLine("");
}

}  // namespace

void showInstructions(Layers& layers, const RunState& state) {
  commandsScreen(layers);
  correctionAndLoadScreen(layers);
  skipAndNullScreen(layers);
  endAndInstructionsScreen(layers, state);
}

}  // namespace workflow
