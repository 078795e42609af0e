// A small program for the real-terminal tests of the line editor: it asks the
// prompted inputs named by its argument one after another and shows what each
// returned as "GOT [value]". Not part of scl90.
//   t  promptText("TEXT")       n  promptNumber("NUMBER")
//   l  promptLine("LINE: ")     i  "ITEM # 7 " then promptText("")

#include <string>

#include "platform/display.h"
#include "platform/terminal_posix.h"
#include "textio/failure.h"
#include "textio/line_input.h"
#include "core/number_text.h"
#include "textio/output.h"
#include "textio/text_console.h"

int main(int argc, char** argv) {
  const std::string forms = argc > 1 ? argv[1] : "t";
  platform::TerminalSession session;
  session.start(24);
  platform::Display display{25, 80};
  textio::TextConsole console{display, session.displaySink()};
  console.clearScreen();
  textio::LineInput input{console, session.keySource()};

  int status = 0;
  try {
    for (char form : forms) {
      std::string got;
      switch (form) {
        case 'n': got = core::formatNumberText(input.promptNumber("NUMBER")); break;
        case 'l': got = input.promptLine("LINE: "); break;
        case 'i':
          console.writeText("ITEM # 7 ");
          got = input.promptText("");
          break;
        default: got = input.promptText("TEXT"); break;
      }
      textio::printText(console, "GOT [" + got + "]", textio::PrintSeparator::LineEnd);
    }
    console.writeText("DONE");
    console.writeLineEnd();
  } catch (const textio::BreakRequest&) {
    session.keySource().discardTypedAhead();
    console.writeText("*Break*");
    console.writeLineEnd();
    status = 2;
  } catch (const textio::FatalFailure& failure) {
    console.writeLineEnd();
    console.writeText(textio::failureText(failure.failure));
    console.writeLineEnd();
    status = 3;
  } catch (const textio::TerminationRequest& request) {
    status = 128 + request.signal;
  }
  console.present();
  session.restore(display);
  return status;
}
