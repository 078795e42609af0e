/*
 * Runs TerminalSession on the slave side of a pseudo-terminal and compares what arrives at the
 * master side byte for byte. The pty tests set the window size before they make the session, since
 * start's choice of a scroll region depends on it. Termios settings and the SIGTERM handler are
 * read before, during and after a session to show that restore, or the destructor, puts them back.
 * screenBytes takes out what it returns, so each comparison covers only the output since the last
 * read. The last test uses a pipe, where the transcript text alone may come out.
 */
#include "platform/terminal_posix.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/ioctl.h>
#include <termios.h>

#include "platform/pty_fixture.h"
#include "platform/signals_posix.h"

namespace platform {
namespace {

using testing_pty::Pty;

// Goes field by field because a memcmp of the whole struct would take in padding too; the line
// speeds are not compared.
bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The size set at the master is the one the slave reports. ASSERT_EQ needs a function that returns
// void, and on failure it leaves only this helper.
void setSize(const Pty& pty, int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ASSERT_EQ(::ioctl(pty.master, TIOCSWINSZ, &size), 0);
}

TEST(TerminalSession, RawModeScrollRegionAndEverythingUndone) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  setSize(pty, 25, 80);
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
  struct sigaction termBefore {};
  // With a null new action sigaction only reads the handler in force, so the comparison does not
  // disturb it.
  sigaction(SIGTERM, nullptr, &termBefore);

  TerminalSession session(pty.slave, pty.slave);
  EXPECT_TRUE(session.inputIsTerminal());
  EXPECT_TRUE(session.outputIsTerminal());
  EXPECT_EQ(session.size().rows, 25);
  EXPECT_EQ(session.size().columns, 80);
  // With 24 of the 25 rows scrolling, the bottom row stays outside the region.
  session.start(24);
  EXPECT_EQ(pty.screenBytes(), "\x1b[1;24r");

  termios during{};
  ASSERT_EQ(::tcgetattr(pty.slave, &during), 0);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);
  // Without OPOST a line feed moves straight down and no carriage return is added to it.
  EXPECT_EQ(during.c_oflag & OPOST, 0u);
  struct sigaction termDuring {};
  sigaction(SIGTERM, nullptr, &termDuring);
  EXPECT_NE(termDuring.sa_handler, termBefore.sa_handler);

  Display display(25, 80);
  display.at(3, 1) = 'x';
  display.cursorRow = 3;
  display.cursorColumn = 2;
  display.cursorVisible = true;
  session.displaySink().present(display);
  std::string frame = pty.screenBytes();
  // From the top row two line feeds lead to row 3, where the x stands.
  EXPECT_NE(frame.find("\x1b[2J\n\nx"), std::string::npos);

  session.restore(display);
  // Setting the scroll region moves the cursor home, so the move to row 4, just below the x in row
  // 3, has to come last.
  EXPECT_EQ(pty.screenBytes(), "\x1b[r\x1b[0 q\x1b[?25h\x1b[4;1H");
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(sameSettings(before, after));
  struct sigaction termAfter {};
  sigaction(SIGTERM, nullptr, &termAfter);
  EXPECT_EQ(termAfter.sa_handler, termBefore.sa_handler);

  session.restore(display);  // a second time changes nothing
  EXPECT_EQ(pty.screenBytes(), "");
}

TEST(TerminalSession, DestructorRestoresWithTheCursorBelowWhatWasShown) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  setSize(pty, 25, 80);
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
  {
    // The block ends the session's life before the output is read, so the destructor does the
    // restoring.
    TerminalSession session(pty.slave, pty.slave);
    session.start(24);
    Display display(25, 80);
    display.at(7, 1) = 'y';
    // The frame is read and dropped after this, leaving only the destructor's bytes; the y in row
    // 7 puts the cursor on row 8.
    session.displaySink().present(display);
    pty.screenBytes();
  }
  EXPECT_EQ(pty.screenBytes(), "\x1b[r\x1b[0 q\x1b[?25h\x1b[8;1H");
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(sameSettings(before, after));
}

TEST(TerminalSession, ShortTerminalGetsNoScrollRegion) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  setSize(pty, 20, 100);
  TerminalSession session(pty.slave, pty.slave);
  EXPECT_EQ(session.size().rows, 20);
  EXPECT_EQ(session.size().columns, 100);
  // A region of 24 rows does not fit into 20, so nothing is sent, and restore has no region to
  // reset either.
  session.start(24);
  EXPECT_EQ(pty.screenBytes(), "");
  session.restore();
  EXPECT_EQ(pty.screenBytes(), "\x1b[0 q\x1b[?25h");
}

// Under tmux or GNU screen the keypad goes into application mode while the program holds
// the terminal, so that its Enter comes as ESC O M and not as a line feed; other terminal
// types keep their keypad as it is.
TEST(TerminalSession, KeypadInApplicationModeUnderAMultiplexerOnly) {
  struct Case {
    const char* type;
    const char* taken;
    const char* givenBack;
  };
  // ESC = turns application keypad mode on and ESC > turns it off. The third type shows that a
  // name which continues after "screen" counts as well.
  for (const Case& c : {Case{"screen", "\x1b[1;24r\x1b=", "\x1b[r\x1b>\x1b[0 q\x1b[?25h"},
                        Case{"tmux-256color", "\x1b[1;24r\x1b=", "\x1b[r\x1b>\x1b[0 q\x1b[?25h"},
                        Case{"screen.xterm-256color", "\x1b[1;24r\x1b=", "\x1b[r\x1b>\x1b[0 q\x1b[?25h"},
                        Case{"xterm", "\x1b[1;24r", "\x1b[r\x1b[0 q\x1b[?25h"},
                        Case{"linux", "\x1b[1;24r", "\x1b[r\x1b[0 q\x1b[?25h"}}) {
    SCOPED_TRACE(c.type);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    setSize(pty, 25, 80);
    TerminalSession session(pty.slave, pty.slave, c.type);
    session.start(24);
    EXPECT_EQ(pty.screenBytes(), c.taken);
    // Nothing stands on a blank display, so no cursor move is expected at the end.
    session.restore(Display(25, 80));
    EXPECT_EQ(pty.screenBytes(), c.givenBack);
  }
}

TEST(TerminalSession, OutputThatIsNoTerminalGetsTheTranscript) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    // The pipe's two ends serve as input and output. Neither has a window size, so 25 by 80 is
    // what the session falls back on.
    TerminalSession session(fds[0], fds[1]);
    EXPECT_FALSE(session.inputIsTerminal());
    EXPECT_FALSE(session.outputIsTerminal());
    EXPECT_EQ(session.size().rows, 25);
    EXPECT_EQ(session.size().columns, 80);
    session.start(24);
    EXPECT_FALSE(session.keySource().isTerminal());
    Display display(25, 80);
    session.displaySink().present(display, "hello\n");
    session.restore(display);
  }
  ::close(fds[1]);
  char buffer[64];
  // The write end is closed by now, so the read returns 0 instead of blocking if nothing was
  // written; n is then clamped before it becomes a length.
  ssize_t n = ::read(fds[0], buffer, sizeof buffer);
  ::close(fds[0]);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n > 0 ? n : 0)), "hello\n");
}

}  // namespace
}  // namespace platform
