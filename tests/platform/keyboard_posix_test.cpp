#include "platform/keyboard_posix.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>

#include <termios.h>
#include <unistd.h>

#include "platform/pty_fixture.h"
#include "platform/signals_posix.h"

namespace platform {
namespace {

using testing_pty::Pty;

// A pipe standing for redirected standard input.
struct PipeInput {
  int fds[2] = {-1, -1};
  PipeInput() { EXPECT_EQ(::pipe(fds), 0); }
  ~PipeInput() {
    closeWriteEnd();
    ::close(fds[0]);
  }
  void send(std::string_view bytes) { ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  void closeWriteEnd() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
  int readEnd() const { return fds[0]; }
};

std::string drain(KeySource& keys) {
  std::string codes;
  while (auto key = keys.nextKey()) {
    EXPECT_EQ(key->key, Key::Character);
    codes.push_back(static_cast<char>(key->code));
  }
  return codes;
}

TEST(PosixKeySource, PipedBytesAreKeysUntilTheInputEnds) {
  PipeInput input;
  PosixKeySource keys(input.readEnd(), keyDecoderOptionsFor(input.readEnd(), true));
  EXPECT_FALSE(keys.isTerminal());
  input.send("ab\r\ncd\n\x1b[A\x7f");
  input.closeWriteEnd();
  EXPECT_EQ(drain(keys), "ab\rcd\r\x1b[A\x7f");
  EXPECT_EQ(keys.endReason(), KeyboardEnd::EndOfInput);
  EXPECT_EQ(keys.nextKey(), std::nullopt);
}

TEST(PosixKeySource, KeyWaitingLooksWithoutWaiting) {
  PipeInput input;
  PosixKeySource keys(input.readEnd(), keyDecoderOptionsFor(input.readEnd(), true));
  EXPECT_FALSE(keys.keyWaiting());
  input.send("x");
  EXPECT_TRUE(keys.keyWaiting());
  EXPECT_EQ(keys.nextKey(), characterKey('x'));
  EXPECT_FALSE(keys.keyWaiting());
}

TEST(PosixKeySource, DiscardDropsTheKeysReadAhead) {
  PipeInput input;
  PosixKeySource keys(input.readEnd(), keyDecoderOptionsFor(input.readEnd(), true));
  input.send("abc");
  ASSERT_TRUE(keys.keyWaiting());
  keys.discardTypedAhead();
  EXPECT_FALSE(keys.keyWaiting());
  input.send("d");
  input.closeWriteEnd();
  EXPECT_EQ(drain(keys), "d");
}

// Installs the recorders for one test and puts the former handlers back.
struct Signals : testing::Test {
  std::function<void()> undo;
  void SetUp() override {
    clearRecordedSignals();
    undo = installSignalRecorders();
  }
  void TearDown() override {
    undo();
    clearRecordedSignals();
  }
};

TEST_F(Signals, TerminationGoesBeforeTypedAheadKeys) {
  PipeInput input;
  PosixKeySource keys(input.readEnd(), keyDecoderOptionsFor(input.readEnd(), true));
  input.send("a");
  ASSERT_TRUE(keys.keyWaiting());
  ::raise(SIGTERM);
  EXPECT_TRUE(keys.keyWaiting());
  EXPECT_EQ(keys.nextKey(), std::nullopt);
  EXPECT_EQ(keys.endReason(), KeyboardEnd::Terminated);
  EXPECT_EQ(keys.terminationSignal(), SIGTERM);
  EXPECT_EQ(keys.nextKey(), std::nullopt);  // and it stays so
}

TEST_F(Signals, SignalWakesABlockedWait) {
  PipeInput input;
  PosixKeySource keys(input.readEnd(), keyDecoderOptionsFor(input.readEnd(), true));
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(::getpid(), SIGHUP);
  });
  EXPECT_EQ(keys.nextKey(), std::nullopt);
  later.join();
  EXPECT_EQ(keys.endReason(), KeyboardEnd::Terminated);
  EXPECT_EQ(keys.terminationSignal(), SIGHUP);
}

TEST_F(Signals, InterruptIsABreakKeyOnce) {
  PipeInput input;
  PosixKeySource keys(input.readEnd(), keyDecoderOptionsFor(input.readEnd(), true));
  input.send("z");
  ::raise(SIGINT);
  EXPECT_EQ(keys.nextKey(), namedKey(Key::Break));
  EXPECT_EQ(keys.nextKey(), characterKey('z'));
  EXPECT_FALSE(keys.keyWaiting());
}

// A change of the terminal's size is no key and no stop: the wait runs the
// resize action (the screen is drawn again) and goes on waiting.
TEST_F(Signals, AResizeDuringAWaitRunsTheActionAndTheWaitGoesOn) {
  PipeInput input;
  PosixKeySource keys(input.readEnd(), keyDecoderOptionsFor(input.readEnd(), true));
  int resizes = 0;
  keys.setResizeAction([&] { ++resizes; });
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ::kill(::getpid(), SIGWINCH);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    input.send("k");
  });
  EXPECT_EQ(keys.nextKey(), characterKey('k'));
  later.join();
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(recordedStopSignal(), 0);
  EXPECT_FALSE(takeRecordedResize());  // the wait took it
}

// Every signal whose default action would end the program asks it to stop,
// before the keys typed ahead, as SIGTERM does.
TEST(StopSignals, EachEndsTheKeyWaitWithItsNumber) {
  const int signals[] = {SIGTERM, SIGHUP,    SIGPIPE, SIGQUIT, SIGUSR1,  SIGUSR2,  SIGALRM,
                         SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGSYS, SIGPWR, SIGRTMIN, SIGRTMAX};
  for (int signal : signals) {
    SCOPED_TRACE(signal);
    std::signal(signal, SIG_DFL);  // as a program is usually started
    clearRecordedSignals();
    auto undo = installSignalRecorders();
    PipeInput input;
    PosixKeySource keys(input.readEnd(), keyDecoderOptionsFor(input.readEnd(), true));
    input.send("a");
    input.closeWriteEnd();  // a signal not taken would end the keys, not hang
    ::raise(signal);
    EXPECT_EQ(keys.nextKey(), std::nullopt);
    EXPECT_EQ(keys.endReason(), KeyboardEnd::Terminated);
    EXPECT_EQ(keys.terminationSignal(), signal);
    undo();
    clearRecordedSignals();
  }
}

// A stop runs the suspend action (the terminal given back, the program
// stopped), a continue the continue action; the keys typed ahead stay.
TEST_F(Signals, StopAndContinueRunTheirActionsAndTheKeysStay) {
  PipeInput input;
  PosixKeySource keys(input.readEnd(), keyDecoderOptionsFor(input.readEnd(), true));
  std::string actions;
  keys.setSuspendAction([&] {
    actions += "stop ";
    ::raise(SIGCONT);  // as the shell's fg would
  });
  keys.setContinueAction([&] { actions += "continue "; });
  input.send("ab");
  EXPECT_EQ(keys.nextKey(), characterKey('a'));
  for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    ::raise(signal);
    EXPECT_TRUE(keys.keyWaiting());
  }
  EXPECT_EQ(keys.nextKey(), characterKey('b'));
  EXPECT_EQ(actions, "stop continue ");  // three stop signals before a key: one stop
  EXPECT_EQ(recordedStopSignal(), 0);
}

// The action before a wait runs only when the wait would block: keys already
// there are read without it.
TEST(PosixKeySource, TheActionBeforeAWaitRunsOnlyWhenNothingIsThere) {
  PipeInput input;
  PosixKeySource keys(input.readEnd(), keyDecoderOptionsFor(input.readEnd(), true));
  int waits = 0;
  keys.setBeforeWaitAction([&] { ++waits; });
  input.send("xy");
  EXPECT_EQ(keys.nextKey(), characterKey('x'));
  EXPECT_EQ(keys.nextKey(), characterKey('y'));
  EXPECT_EQ(waits, 0);
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    input.send("z");
  });
  EXPECT_EQ(keys.nextKey(), characterKey('z'));
  later.join();
  EXPECT_EQ(waits, 1);
}

TEST(PosixKeySourceOnATerminal, DecodesWhatTheTerminalSends) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(pty.makeRaw(8));  // this terminal erases with Ctrl-H

  PosixKeySource keys(pty.slave, keyDecoderOptionsFor(pty.slave, true));
  EXPECT_TRUE(keys.isTerminal());
  pty.type("\x1b[D\x08\x7f\xc3\xa9\x03\x1b[1;5C");
  EXPECT_EQ(keys.nextKey(), namedKey(Key::Left));
  EXPECT_EQ(keys.nextKey(), namedKey(Key::Backspace));  // this terminal erases with Ctrl-H
  EXPECT_EQ(keys.nextKey(), characterKey(127));
  EXPECT_EQ(keys.nextKey(), characterKey(0x82));
  EXPECT_EQ(keys.nextKey(), characterKey(3));
  EXPECT_EQ(keys.nextKey(), namedKey(Key::CtrlRight));
}

TEST(PosixKeySourceOnATerminal, LoneEscArrivesAfterTheWait) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(pty.makeRaw());

  PosixKeySource keys(pty.slave, keyDecoderOptionsFor(pty.slave, true));
  pty.type("\x1b");
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(keys.nextKey(), characterKey(27));
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, std::chrono::milliseconds(ESCAPE_WAIT_MS - 5));
  EXPECT_LT(waited, std::chrono::milliseconds(1000));

  pty.type("q");
  EXPECT_EQ(keys.nextKey(), characterKey('q'));
}

TEST(PosixKeySourceOnATerminal, DiscardFlushesTheTerminal) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(pty.makeRaw());
  PosixKeySource keys(pty.slave, keyDecoderOptionsFor(pty.slave, true));
  pty.type("abc");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  keys.discardTypedAhead();
  pty.type("d");
  EXPECT_EQ(keys.nextKey(), characterKey('d'));
}

// A terminal that is closed under the program (its window shut, the line
// dropped) ends the keys as a SIGHUP does, whether or not the signal comes.
TEST(PosixKeySourceOnATerminal, AHangupEndsAsSighup) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(pty.makeRaw());
  PosixKeySource keys(pty.slave, keyDecoderOptionsFor(pty.slave, true));
  pty.type("a");
  EXPECT_EQ(keys.nextKey(), characterKey('a'));
  ::close(pty.master);
  pty.master = -1;
  EXPECT_EQ(keys.nextKey(), std::nullopt);
  EXPECT_EQ(keys.endReason(), KeyboardEnd::Terminated);
  EXPECT_EQ(keys.terminationSignal(), SIGHUP);
  EXPECT_TRUE(keys.keyWaiting());  // the line editor asks again, and ends
  EXPECT_EQ(keys.nextKey(), std::nullopt);
}

}  // namespace
}  // namespace platform
