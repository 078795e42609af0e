// The program's entry: starts the layers, so that they register their reset
// and clean-up actions, runs the flow, and ends through one of the endings.

#include <memory>
#include <new>

#include "platform/console_posix.h"
#include "platform/display.h"
#include "platform/files_posix.h"
#include "platform/spooler.h"
#include "platform/terminal_posix.h"
#include "textio/data_list.h"
#include "textio/endings.h"
#include "textio/failure.h"
#include "textio/line_input.h"
#include "textio/printer.h"
#include "textio/text_console.h"
#include "textio/text_file.h"
#include "workflow/flow.h"
#include "workflow/scale_key.h"

namespace {

int runProgram(platform::TerminalSession& session, platform::Display& display) {
  platform::PosixConsoleServices consoleServices;
  textio::TextConsole console(display, session.displaySink());
  platform::KeySource& keys = session.keySource();
  textio::Endings endings(console, keys,
                          textio::EndingConsole{
                              consoleServices.inputIsConsole() && consoleServices.outputIsConsole(),
                              [&] { consoleServices.pause(); }});

  platform::PosixFileSystem fileSystem;
  textio::TextFiles files(fileSystem);
  endings.registerEndAction([&] { files.abandonAll(); });
  endings.registerResetAction([&] { files.abandonAll(); });

  std::unique_ptr<platform::Spooler> spooler = platform::makePosixSpooler();
  textio::PrinterChannel printer(*spooler, [&] { console.flush(); });
  endings.registerEndAction([&] { printer.releasePrinter(); });
  endings.registerResetAction([&] { printer.releasePrinter(); });

  textio::DataList data(workflow::scaleKeyData());
  endings.registerResetAction([&] { data.rewind(); });

  textio::LineInput input(console, keys);
  workflow::Layers layers{console, input, printer, files, data, endings};
  workflow::Run run;
  try {
    try {
      workflow::runFlow(layers, run);
      return endings.endProgram();
    } catch (const std::bad_alloc&) {
      textio::failProgram(textio::Failure::OutOfMemory);
    }
  } catch (const textio::FatalFailure& failure) {
    return endings.failureEnding(failure);
  } catch (const textio::BreakRequest&) {
    return endings.breakEnding();
  } catch (const textio::TerminationRequest& request) {
    return endings.terminationEnding(request.signal);
  }
}

// A transcript or screen that standard output refused is no success: said on
// standard error, after everything else; the normal end's status becomes 1.
int reportOutputError(const platform::TerminalSession& session, int status) {
  if (session.outputError() == 0) return status;
  platform::reportOnStandardError("standard output: write error (" +
                                  platform::writeErrorText(session.outputError()) + ")");
  return status == textio::EXIT_NORMAL ? textio::EXIT_FAILURE_ENDING : status;
}

}  // namespace

int main() {
  platform::openClosedStandardDescriptors();
  try {
    platform::TerminalSession session(0, 1, platform::environmentTerminalType());
    platform::Display display(session.screenSize().rows, session.screenSize().columns);
    session.start(display.rows - 1);
    const int status = runProgram(session, display);
    session.restore(display);
    return reportOutputError(session, status);
  } catch (const std::bad_alloc&) {
    // Nothing is shown yet: the message stands alone.
    platform::writeAll(1, "\r\nOut of memory");
    return textio::EXIT_FAILURE_ENDING;
  }
}
