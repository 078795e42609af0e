/*
 * Drives the program's endings against an in-memory screen and a scripted keyboard, checking the
 * exit status, the rows left on the screen and the clean-ups that ran. Most tests build a fixture
 * with two logging end actions, write some console text, call one ending and then read the screen,
 * the log and the counters. Each test builds its own screen and keys, so rows count from an empty
 * screen. The later tests cover clean-ups that throw, the function-key line, and reset actions,
 * which are kept apart from end actions.
 */
#include "textio/endings.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/screen_fixture.h"
#include "support/scripted_keys.h"

namespace textio {
namespace {

using testing_support::ScreenFixture;
using testing_support::ScriptedKeys;

struct EndingsFixture {
  explicit EndingsFixture(bool interactive)
      : endings(screen.console, keys, EndingConsole{interactive, [this] { ++pauses; }}) {
    endings.registerEndAction([this] { log.push_back("files"); });
    endings.registerEndAction([this] { log.push_back("printer"); });
  }
  ScreenFixture screen;
  ScriptedKeys keys;
  Endings endings;
  std::vector<std::string> log;
  int pauses = 0;
};

const FatalFailure kNotFound{Failure::FileNotFound, Location{0x1A2B, 0x00C3}};

TEST(Endings, MessageLineNamesTheModuleAndTheLocation) {
  // Both halves of the location print as four upper-case hex digits with leading zeros kept, so
  // 0x00C3 gives 00C3.
  EXPECT_EQ(Endings::messageLine(kNotFound), "File not found in module VOV90    at address 1A2B:00C3");
}

TEST(Endings, FailureEndingWritesItsMessageAndRunsTheCleanUpOnce) {
  EndingsFixture f(false);
  f.screen.console.writeText("What is the name of your file? NOFILE");
  f.screen.console.writeLineEnd();
  EXPECT_EQ(f.endings.failureEnding(kNotFound), program::EXIT_FAILED);
  // The line end left the cursor at the start of row 2; the message skips that row and lands on
  // row 3.
  EXPECT_EQ(f.screen.row(2), "");
  EXPECT_EQ(f.screen.row(3), "File not found in module VOV90    at address 1A2B:00C3");
  EXPECT_EQ(f.log, (std::vector<std::string>{"files", "printer"}));
  EXPECT_EQ(f.pauses, 0);  // no key wait when the console is redirected
  EXPECT_EQ(f.keys.keysRead, 0);
}

TEST(Endings, InteractiveFailureWaitsForOneKeyAfterDiscardingTheRest) {
  EndingsFixture f(true);
  f.keys.type("abc");
  f.endings.failureEnding(kNotFound);
  EXPECT_EQ(f.screen.row(1), "");
  EXPECT_EQ(f.screen.row(2), "File not found in module VOV90    at address 1A2B:00C3");
  EXPECT_EQ(f.screen.row(3), "");
  EXPECT_EQ(f.screen.row(4), "Hit any key to return to system");
  EXPECT_EQ(f.pauses, 1);
  // All three typed keys are thrown away unread; an ending that read a key before discarding would
  // leave a count of 2.
  EXPECT_EQ(f.keys.discarded, 3);
}

TEST(Endings, BreakEndingWritesBreakAtTheCursor) {
  EndingsFixture f(true);
  f.screen.console.writeText("ITEM # 5 ? 3");
  f.keys.type("x");
  EXPECT_EQ(f.endings.breakEnding(), program::EXIT_BREAK);
  // Unlike a failure message, the break text continues the row the cursor is on, and the prompt
  // follows with no blank row between.
  EXPECT_EQ(f.screen.row(1), "ITEM # 5 ? 3*Break*");
  EXPECT_EQ(f.screen.row(2), "Hit any key to return to system");
  EXPECT_EQ(f.log.size(), 2u);
}

TEST(Endings, NormalEndShowsNothing) {
  EndingsFixture f(true);
  f.screen.console.writeText("Do you wish to enter another set of data? N");
  f.screen.console.writeLineEnd();
  EXPECT_EQ(f.endings.endProgram(), program::EXIT_OK);
  EXPECT_EQ(f.screen.row(2), "");
  EXPECT_EQ(f.log.size(), 2u);
}

TEST(Endings, AFailureWhileCleaningUpIsStillReported) {
  EndingsFixture f(false);
  // This action runs after the fixture's two, and its failure turns a normal end into a failed
  // one.
  f.endings.registerEndAction([] { failProgram(Failure::DeviceIoError); });
  EXPECT_EQ(f.endings.endProgram(), program::EXIT_FAILED);
  // The search stops before the address because the test does not choose the location here.
  EXPECT_NE(f.screen.sink.transcript.find("Device I/O error in module VOV90    at address "), std::string::npos);
}

TEST(Endings, TerminationRunsTheCleanUpAndShowsNothing) {
  EndingsFixture f(true);
  // 143 is 128 + 15, the shell's convention for a process ended by signal 15.
  EXPECT_EQ(f.endings.terminationEnding(15), 143);
  EXPECT_EQ(f.log.size(), 2u);
  EXPECT_EQ(f.screen.row(1), "");
}

// A signal that cuts a clean-up short (a print job that the spooler does not
// take in time) ends the program as that signal asks; the other clean-ups
// still run, and nobody is asked for a key.
TEST(Endings, ASignalDuringACleanUpGivesItsStatus) {
  struct Case {
    const char* name;
    bool breaks;
    int status;
  };
  for (const Case& c : {Case{"SIGTERM", false, 143}, Case{"SIGINT", true, program::EXIT_BREAK}}) {
    SCOPED_TRACE(c.name);
    ScreenFixture screen;
    ScriptedKeys keys;
    Endings endings(screen.console, keys, EndingConsole{true, [] {}});
    std::vector<std::string> log;
    // Registered first so that it throws before the logging action runs; the log entry then proves
    // that the remaining clean-ups are not skipped.
    endings.registerEndAction([&] {
      if (c.breaks) throw BreakRequest{};
      throw TerminationRequest{15};
    });
    endings.registerEndAction([&] { log.push_back("files"); });
    // The signal's status replaces the one the failure would have given.
    EXPECT_EQ(endings.failureEnding(kNotFound), c.status);
    EXPECT_EQ(log, std::vector<std::string>{"files"});
    EXPECT_EQ(keys.keysRead, 0);
  }
}

// The function-key line switched on by Ctrl-T is gone after every ending: the
// bottom row is blank, whatever the ending wrote.
TEST(Endings, EveryEndingSwitchesTheFunctionKeyLineOff) {
  struct Case {
    const char* name;
    int (*end)(Endings&);
  };
  for (const Case& c : {Case{"normal", [](Endings& e) { return e.endProgram(); }},
                        Case{"failure", [](Endings& e) { return e.failureEnding(kNotFound); }},
                        Case{"break", [](Endings& e) { return e.breakEnding(); }},
                        Case{"termination", [](Endings& e) { return e.terminationEnding(15); }}}) {
    SCOPED_TRACE(c.name);
    EndingsFixture f(true);
    f.keys.type("x");
    f.screen.console.setFunctionKeyLine(true);
    // Without this check the blank row asserted below would prove nothing, since the line might
    // never have been shown.
    ASSERT_NE(f.screen.row(f.screen.display.rows), "");
    c.end(f.endings);
    EXPECT_FALSE(f.screen.console.functionKeyLine());
    EXPECT_EQ(f.screen.row(f.screen.display.rows), "");
  }
}

TEST(Endings, ResetRunsTheResetActionsInOrder) {
  EndingsFixture f(false);
  std::vector<int> order;
  f.endings.registerResetAction([&] { order.push_back(1); });
  f.endings.registerResetAction([&] { order.push_back(2); });
  f.endings.resetRun();
  f.endings.resetRun();
  // The second call repeats both actions, so a reset keeps them registered; the empty log shows
  // that it leaves the end actions alone.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 2}));
  EXPECT_TRUE(f.log.empty());
}

}  // namespace
}  // namespace textio
