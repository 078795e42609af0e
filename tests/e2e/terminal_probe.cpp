// A small program for the real-terminal tests of the platform layer: it owns
// the terminal through a TerminalSession, shows a row of glyphs, and prints
// the name of every key it reads, one per row, until "q" or a signal ends it.
// Not part of scl90.

#include <cstdio>
#include <string>

#include <unistd.h>

#include "platform/display.h"
#include "platform/terminal_posix.h"

namespace {

// Characters and glyphs are given by their code, so code 97 reads "char 97" and a control
// character cannot disturb the row; an Alt key shows the character itself.
std::string keyName(const platform::KeyEvent& event) {
  using platform::Key;
  // With no default here, a compiler with enum warnings on can point out a Key that has no case;
  // the "?" is left for a value that matches none.
  switch (event.key) {
    case Key::Character: return "char " + std::to_string(event.code);
    case Key::Backspace: return "Backspace";
    case Key::Delete: return "Delete";
    case Key::Insert: return "Insert";
    case Key::Left: return "Left";
    case Key::Right: return "Right";
    case Key::Up: return "Up";
    case Key::Down: return "Down";
    case Key::Home: return "Home";
    case Key::End: return "End";
    case Key::PageUp: return "PageUp";
    case Key::PageDown: return "PageDown";
    case Key::CtrlLeft: return "CtrlLeft";
    case Key::CtrlRight: return "CtrlRight";
    case Key::CtrlUp: return "CtrlUp";
    case Key::CtrlDown: return "CtrlDown";
    case Key::CtrlHome: return "CtrlHome";
    case Key::CtrlEnd: return "CtrlEnd";
    case Key::CtrlPageUp: return "CtrlPageUp";
    case Key::CtrlPageDown: return "CtrlPageDown";
    case Key::ShiftTab: return "ShiftTab";
    case Key::Function: return "F" + std::to_string(event.code) + " mod " + std::to_string(event.modifiers);
    case Key::AltCharacter: return "Alt " + std::string(1, static_cast<char>(event.code));
    case Key::Glyph: return "Glyph " + std::to_string(event.code);
    case Key::Break: return "Break";
    case Key::Unknown: return "Unknown";
    case Key::Unmappable: return "Unmappable";
  }
  return "?";
}

// Of the 25 rows, line() fills 1 to 24, the number given to session.start. row is the next row to
// write, counted from 1.
struct Screen {
  platform::Display display{25, 80};
  int row = 1;

  void line(const std::string& text) {
    // Once row is 25 the 24 rows are full: they scroll, and the new text goes into row 24 again.
    if (row > display.rows - 1) {
      display.scrollUp(display.rows - 1);
      ++display.scrolls;
      row = display.rows - 1;
    }
    // Text past column 80 is dropped. The loop counts from 0 and at() from 1.
    for (std::size_t i = 0; i < text.size() && i < 80; ++i)
      display.at(row, static_cast<int>(i) + 1) = static_cast<uint8_t>(text[i]);
    // The cursor waits below the text just written, but stays in row 24 when that was the row
    // written.
    display.cursorRow = row + 1 > display.rows - 1 ? display.rows - 1 : row + 1;
    display.cursorColumn = 1;
    ++row;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The process number is written and the file closed before the READY row appears, so a test that
  // has seen that row can read the number whole. If the file cannot be opened, the probe runs on
  // without it.
  if (argc > 1) {
    if (FILE* pidFile = std::fopen(argv[1], "w")) {
      std::fprintf(pidFile, "%d\n", static_cast<int>(::getpid()));
      std::fclose(pidFile);
    }
  }
  platform::TerminalSession session;
  session.start(24);
  Screen screen;
  ++screen.display.clears;
  screen.line("PROBE READY " + std::to_string(session.size().columns) + "x" + std::to_string(session.size().rows));
  // These bytes go into the cells unchanged, among them escape (0x1b) and bell (0x07), which a
  // terminal would obey if it got them raw.
  screen.line(std::string("GLYPHS \x01\x1b\x7f\xc9\xcd\xbb\x9b\x07|", 17));
  screen.display.cursorVisible = true;
  session.displaySink().present(screen.display);

  platform::KeySource& keys = session.keySource();
  int status = 0;
  for (;;) {
    auto key = keys.nextKey();
    if (!key) {
      // An end by signal is reported as shells do, 128 plus its number: SIGTERM, 15, gives 143.
      // Another end of the keyboard leaves 0.
      if (keys.endReason() == platform::KeyboardEnd::Terminated) status = 128 + keys.terminationSignal();
      break;
    }
    // Tested before the row is written, so q itself gets no KEY row.
    if (*key == platform::characterKey('q')) break;
    // Insert also switches the cursor shape; it still gets its own row, and one present shows both
    // changes.
    if (key->key == platform::Key::Insert)
      screen.display.cursorShape = screen.display.cursorShape == platform::CursorShape::Block
                                       ? platform::CursorShape::Underline
                                       : platform::CursorShape::Block;
    screen.line("KEY " + keyName(*key));
    session.displaySink().present(screen.display);
  }
  session.displaySink().present(screen.display);
  // Both ways out of the loop come through here, so the terminal is given back after q and after
  // an end of input alike.
  session.restore(screen.display);
  return status;
}
