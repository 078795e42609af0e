#pragma once
// The line editor: one typed line, edited in place on the screen, from the
// keys of the keyboard until Enter.

#include <cstddef>
#include <string>

#include "platform/keyboard.h"
#include "textio/text_console.h"

namespace textio {

/// The most characters an edit line holds.
inline constexpr std::size_t LINE_LIMIT = 255;
/// Tab positions lie at every multiple of this, counted from the line's start.
inline constexpr std::size_t TAB_STOP = 8;
/// The most typed-ahead characters placed on the screen together.
inline constexpr std::size_t BATCH_LIMIT = 16;

/// Reads one line at the console's cursor and returns it as typed. Leaves the
/// screen cursor hidden at the end of the typed text; the caller writes the line
/// end. The echo stays out of the transcript, which gets the line as typed.
/// Ctrl-Break or Ctrl-C ends the program through breakProgram(); a keyboard
/// that runs dry ends it with "Input past end of file", or throws
/// TerminationRequest when the program was asked to stop.
std::string editLine(TextConsole& console, platform::KeySource& keys);

}  // namespace textio
