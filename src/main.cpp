// The program's entry: starts the layers, so that they register their reset
// and clean-up actions, runs the flow, and ends through one of the endings.

#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console_posix.h"
#include "platform/display.h"
#include "platform/files_posix.h"
#include "platform/signals_posix.h"
#include "platform/spooler.h"
#include "platform/terminal_posix.h"
#include "program/exit_status.h"
#include "program/messages.h"
#include "program/option_scan.h"
#include "textio/data_list.h"
#include "textio/endings.h"
#include "textio/failure.h"
#include "textio/line_input.h"
#include "textio/printer.h"
#include "textio/text_console.h"
#include "textio/text_file.h"
#include "version.h"
#include "workflow/flow.h"
#include "workflow/scale_key.h"

namespace {

constexpr const char* HELP_TEXT =
    "Usage: scl90 [--help | --version]\n"
    "Score the SCL-90 symptom checklist interactively: type one subject's 90\n"
    "answers (0 to 4) item by item, save them under a patient code and see the\n"
    "nine subscales' counts, totals and means on the screen and, when asked, on\n"
    "the printer (lp).\n"
    "\n"
    "At the item prompt: a number 0 to 4 answers the item; @ leaves it as it is\n"
    "(0 in a new set, and 0 counts as an answer); # marks it unanswered; $ ends\n"
    "the entry; * corrects an earlier item; INST shows the instructions; LOAD\n"
    "loads a saved file.\n"
    "\n"
    "Response files are read and written in the current directory.\n"
    "Exit status: 0 normal end, 1 failure, 2 usage error, 130 break (Ctrl-C),\n"
    "128+n stopped by signal n.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Full documentation: man scl90\n";

constexpr const char* PROGRAM = "scl90";

enum Option { OPTION_HELP = 256, OPTION_VERSION };

/// --help and --version, by their whole names; no operand, not even "--".
constexpr program::LongOption OPTIONS[] = {
    {"help", false, OPTION_HELP},
    {"version", false, OPTION_VERSION},
};
constexpr program::OptionGrammar GRAMMAR{OPTIONS, "", true, false, false};

/// The command line: none runs the program (nullopt); --help or --version prints its
/// text and gives 0 (1 when standard output cannot take it); anything else is a usage error, 2.
std::optional<int> commandLineStatus(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  int first = 0;
  const std::string error = program::scanOptions(argc, argv, GRAMMAR, [&](int code, std::string_view argument) {
    if (code == program::OPERAND) return "extra operand '" + std::string(argument) + "'";
    if (first == 0) first = code;
    return std::string();
  });
  if (!error.empty()) return program::usageError(PROGRAM, error);
  if (first == OPTION_HELP) {
    std::fputs(HELP_TEXT, stdout);
  } else {
    std::printf("scl90 %s\n", PROGRAM_VERSION);
  }
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return program::EXIT_OK;
  program::reportError(PROGRAM, "write error");
  return program::EXIT_FAILED;
}

int runProgram(platform::TerminalSession& session, platform::Display& display) {
  platform::PosixConsoleServices consoleServices;
  textio::TextConsole console(display, session.displaySink());
  platform::KeySource& keys = session.keySource();
  textio::Endings endings(console, keys,
                          textio::EndingConsole{
                              consoleServices.inputIsConsole() && consoleServices.outputIsConsole(),
                              [&] { consoleServices.pause(); }});

  // A long LOAD (a huge or sparse file) ends at once when a signal asks the program to stop.
  platform::PosixFileSystem fileSystem{platform::PosixFileOptions{true, platform::recordedStopSignal}};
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
  return status == program::EXIT_OK ? program::EXIT_FAILED : status;
}

}  // namespace

int main(int argc, char** argv) {
  platform::openClosedStandardDescriptors();
  if (const std::optional<int> status = commandLineStatus(argc, argv)) return *status;
  // A background job touches the terminal only once it is in the foreground.
  platform::waitUntilForeground(0, 1);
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
    return program::EXIT_FAILED;
  }
}
