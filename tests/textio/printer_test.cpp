/*
 * Checks the printer channel from printed items down to the bytes and jobs a faked spooler
 * receives. The first byte starts a job, bytes are gathered and handed over at line ends or when
 * much text piles up, and releasePrinter finishes the job. The column and the carriage return
 * state belong to the channel, not the job, so they survive a release. Spooler statuses are set on
 * the fake to see which failure or request the channel throws and what state it is left in.
 */
#include "textio/printer.h"

#include <gtest/gtest.h>

#include "support/failure_of.h"

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "support/fake_spooler.h"
#include "textio/failure.h"

namespace textio {
namespace {

using platform::SpoolStatus;
using testing_support::FakeSpooler;

class PrinterTest : public ::testing::Test {
 protected:
  // Declared before the printer so that it is destroyed after it; the channel still hands an open
  // job over when it goes.
  FakeSpooler spooler;
  PrinterChannel printer{spooler};

  // The bytes printed so far, the device released first so that all are handed over.
  std::string printed() {
    printer.releasePrinter();
    return spooler.allBytes();
  }
};

using testing_support::failureOf;

// Runs a whole report block through the layout rules together, with the bytes compared exactly,
// trailing blanks included.
TEST_F(PrinterTest, HostilityBlockAsPrinted) {
  printText(printer, "SUBGROUP", PrintSeparator::None);
  printNumber(printer, 6, PrintSeparator::None);
  printText(printer, " -  ", PrintSeparator::None);
  printText(printer, "HOSTILITY", PrintSeparator::None);
  printText(printer, "   -", PrintSeparator::None);
  printWithTemplate(printer, "   (##)", 5);
  printText(printer, "ITEM", PrintSeparator::Zone);
  // The empty text only adds a second zone move, from 15 to 29, which puts SCORE above the numbers
  // printed after each bar.
  printText(printer, "", PrintSeparator::Zone);
  printText(printer, "SCORE", PrintSeparator::LineEnd);
  const float items[][2] = {{11, 2}, {24, 3}, {67, 1}, {74, 0}, {81, 4}};
  for (const auto& item : items) {
    printNumber(printer, item[0], PrintSeparator::Zone);
    printText(printer, "|", PrintSeparator::Zone);
    printNumber(printer, item[1], PrintSeparator::LineEnd);
  }
  printText(printer, "TOTAL =", PrintSeparator::None);
  printNumber(printer, 10, PrintSeparator::LineEnd);
  printText(printer, "MEAN =", PrintSeparator::None);
  printNumber(printer, 2, PrintSeparator::Zone);
  printText(printer, " ", PrintSeparator::LineEnd);
  printText(printer, "  ", PrintSeparator::LineEnd);

  EXPECT_EQ(printed(),
            "SUBGROUP 6  -  HOSTILITY   -   ( 5)\r\n"
            "ITEM                        SCORE\r\n"
            " 11           |              2 \r\n"
            " 24           |              3 \r\n"
            " 67           |              1 \r\n"
            " 74           |              0 \r\n"
            " 81           |              4 \r\n"
            "TOTAL = 10 \r\n"
            "MEAN = 2       \r\n"
            "  \r\n");
  ASSERT_EQ(spooler.jobs.size(), 1u);
  EXPECT_TRUE(spooler.jobs[0].finished);
}

// The break comes with the eightieth byte, not with the next one, so the column is 1 before
// anything else is printed. A line end that follows is a second one and leaves an empty line.
TEST_F(PrinterTest, EightyCharactersBreakAtOnceAndTheLineEndAddsAnEmptyLine) {
  printText(printer, std::string(80, 'x'), PrintSeparator::None);
  EXPECT_EQ(printer.column(), 1);
  EXPECT_TRUE(printer.afterCarriageReturn());
  printText(printer, "", PrintSeparator::LineEnd);
  printText(printer, "next", PrintSeparator::LineEnd);
  EXPECT_EQ(printed(), std::string(80, 'x') + "\r\n\r\nnext\r\n");
}

// No line end is requested here. The first break comes from the fit rule at column 79, the second
// from the byte that fills column 80.
TEST_F(PrinterTest, ALineFilledByItemsBreaksAfterItsEightiethByte) {
  printText(printer, std::string(78, 'a'), PrintSeparator::None);
  printNumber(printer, 4, PrintSeparator::None);  // " 4 " would end in column 81
  printText(printer, std::string(74, 'b'), PrintSeparator::None);
  printNumber(printer, 4, PrintSeparator::None);  // from column 78 it ends in column 80
  EXPECT_EQ(printed(), std::string(78, 'a') + "\r\n 4 " + std::string(74, 'b') + " 4 \r\n");
}

// From column 1 the fit rule adds no line end, so the text is cut only by the break after byte 80,
// and the remaining 20 bytes get the requested line end.
TEST_F(PrinterTest, TextLongerThanALineRunsOnFromColumnOne) {
  printText(printer, std::string(100, 'z'), PrintSeparator::LineEnd);
  EXPECT_EQ(printed(), std::string(80, 'z') + "\r\n" + std::string(20, 'z') + "\r\n");
}

// The label leaves the column at 11, and 75 more characters would end in 85. The subject moves
// down whole, and the label's trailing blank stays on the first line.
TEST_F(PrinterTest, SubjectThatDoesNotFitGoesToTheNextLine) {
  const std::string subject(75, 'S');
  printText(printer, "SUBJECT = ", PrintSeparator::None);
  printText(printer, subject, PrintSeparator::LineEnd);
  EXPECT_EQ(printed(), "SUBJECT = \r\n" + subject + "\r\n");
}

TEST_F(PrinterTest, SubjectThatFitsStaysOnItsLine) {
  const std::string subject(70, 'S');
  printText(printer, "SUBJECT = ", PrintSeparator::None);
  printText(printer, subject, PrintSeparator::LineEnd);
  // 80 bytes: the automatic break, then the line end's empty line.
  EXPECT_EQ(printed(), "SUBJECT = " + subject + "\r\n\r\n");
}

// The ten blanks are the number's own trailing one, eight for the move from column 21 to 29, and
// the separate " " item.
TEST_F(PrinterTest, MeanLineEndsWithZoneBlanksAndOneMoreBlank) {
  printText(printer, "MEAN =", PrintSeparator::None);
  printNumber(printer, 1.0f / 12.0f, PrintSeparator::Zone);
  EXPECT_EQ(printer.column(), 29);
  printText(printer, " ", PrintSeparator::LineEnd);
  EXPECT_EQ(printed(), "MEAN = 8.333334E-02" + std::string(10, ' ') + "\r\n");
}

// 55 dashes leave column 56, one blank short of the zone at 57. After the x the column is 58, and
// after 56 dashes it is 57; from both the move ends the line.
TEST_F(PrinterTest, ZoneMoveFromColumnFiftySevenEndsTheLine) {
  printText(printer, std::string(55, '-'), PrintSeparator::Zone);
  EXPECT_EQ(printer.column(), 57);
  printText(printer, "x", PrintSeparator::Zone);
  EXPECT_EQ(printer.column(), 1);
  printText(printer, std::string(56, '-'), PrintSeparator::Zone);
  EXPECT_EQ(printer.column(), 1);
  EXPECT_EQ(printed(), std::string(55, '-') + " x\r\n" + std::string(56, '-') + "\r\n");
}

// The zone move stops at column 15 and the release closes the job there. The next item opens a
// second job but continues at column 15, as if the line had never been interrupted.
TEST_F(PrinterTest, ColumnIsKeptAcrossARelease) {
  printText(printer, "MEAN =", PrintSeparator::None);
  printNumber(printer, 2, PrintSeparator::Zone);
  printer.releasePrinter();
  EXPECT_FALSE(printer.deviceHeld());
  EXPECT_EQ(printer.column(), 15);
  printText(printer, " ", PrintSeparator::LineEnd);
  printer.releasePrinter();

  ASSERT_EQ(spooler.jobs.size(), 2u);
  EXPECT_EQ(spooler.jobs[0].bytes, "MEAN = 2      ");
  EXPECT_EQ(spooler.jobs[1].bytes, " \r\n");
  EXPECT_TRUE(spooler.jobs[0].finished);
  EXPECT_TRUE(spooler.jobs[1].finished);
}

TEST_F(PrinterTest, CarriageReturnIsRememberedAcrossARelease) {
  // A CR sent alone is completed with an LF, which is why the first job holds both bytes.
  printer.writeByte(13);
  printer.releasePrinter();
  EXPECT_TRUE(printer.afterCarriageReturn());
  // The true marks the LF as part of a line end. It is dropped because the CR before it already
  // brought one, even though that CR went out in an earlier job; a new job is started all the same
  // and stays empty.
  printer.writeByte(10, true);  // taken again, but the LF is not sent
  EXPECT_TRUE(printer.deviceHeld());
  printer.releasePrinter();
  ASSERT_EQ(spooler.jobs.size(), 2u);
  EXPECT_EQ(spooler.jobs[0].bytes, "\r\n");
  EXPECT_EQ(spooler.jobs[1].bytes, "");
}

// Releasing a device that is not held does nothing, so callers may release without checking first.
TEST_F(PrinterTest, DeviceIsNotTakenWhenNothingIsPrinted) {
  printer.releasePrinter();
  printer.releasePrinter();
  EXPECT_FALSE(printer.deviceHeld());
  EXPECT_EQ(spooler.starts, 0);
}

TEST_F(PrinterTest, DeviceIsTakenAtTheFirstByteAndHeldUntilReleased) {
  EXPECT_FALSE(printer.deviceHeld());
  printText(printer, "a", PrintSeparator::None);
  EXPECT_TRUE(printer.deviceHeld());
  printText(printer, "b", PrintSeparator::LineEnd);
  printText(printer, "c", PrintSeparator::LineEnd);
  EXPECT_EQ(spooler.starts, 1);
  printer.releasePrinter();
  EXPECT_FALSE(printer.deviceHeld());
  EXPECT_EQ(spooler.starts, 1);
}

// The job is open after the first byte, but the text waits in the channel until the line end, so
// the write count is still 0. The long text is printed without a line end and must still cause at
// least two further writes.
TEST_F(PrinterTest, BytesGoToTheSpoolerALineAtATime) {
  printText(printer, "TOTAL =", PrintSeparator::None);
  printNumber(printer, 10, PrintSeparator::None);
  ASSERT_EQ(spooler.jobs.size(), 1u);
  EXPECT_EQ(spooler.jobs[0].writes, 0);
  printText(printer, "", PrintSeparator::LineEnd);
  EXPECT_EQ(spooler.jobs[0].writes, 1);
  EXPECT_EQ(spooler.jobs[0].bytes, "TOTAL = 10 \r\n");
  // A text longer than a block is not held back whole.
  printText(printer, std::string(2000, 'q'), PrintSeparator::None);
  EXPECT_GT(spooler.jobs[0].writes, 2);
}

// Each case gets its own spooler and channel so that it starts in column 1. Calling writeText
// directly leaves the fit and zone rules out.
TEST_F(PrinterTest, ControlBytesAndTheColumn) {
  struct Case {
    std::string bytes;
    int column;
  };
  const Case cases[] = {
      {"abc", 4},
      {"abc\b", 3},
      {"\b", 1},     // backspace stops at column 1
      {"ab\t", 3},   // other control bytes leave the column
      {"abc\r", 1},
      {"ab\n", 3},   // an LF of a text is sent and leaves the column
  };
  for (const auto& c : cases) {
    FakeSpooler own;
    PrinterChannel channel{own};
    channel.writeText(c.bytes);
    EXPECT_EQ(channel.column(), c.column) << testing::PrintToString(c.bytes);
  }
}

TEST_F(PrinterTest, EveryByteReachesThePrinterUnchanged) {
  printer.writeText("a\nb\tc\bd\x7f\xe9");
  // A lone CR brings its LF; an LF that is not part of a line end is sent even after a CR.
  printer.writeByte(13);
  // Without the second argument the LF counts as data, unlike in the release test above, so the
  // output ends in CR LF LF.
  printer.writeByte(10);
  EXPECT_EQ(printed(), "a\nb\tc\bd\x7f\xe9\r\n\n");
}

// The break depends on the column, not the byte count. 79 bytes lead to column 80, the backspace
// returns to 79, y and z fill 79 and 80, and the line holds 82 bytes.
TEST_F(PrinterTest, BackspacesLetALineHoldMoreThanEightyBytes) {
  printer.writeText(std::string(79, 'x') + "\b" + "yz");
  EXPECT_EQ(printed(), std::string(79, 'x') + "\byz\r\n");
}

// The start is attempted by the first byte, so the failure comes out of printText itself, and the
// device must not count as held afterwards.
TEST_F(PrinterTest, SpoolerThatCannotStartMakesTheDeviceUnavailable) {
  spooler.startStatus = SpoolStatus::NotStarted;
  EXPECT_EQ(failureOf([&] { printText(printer, "SUBJECT = ", PrintSeparator::None); }),
            Failure::DeviceUnavailable);
  EXPECT_FALSE(printer.deviceHeld());
  EXPECT_TRUE(spooler.jobs.empty());
}

TEST_F(PrinterTest, RefusalsAtReleaseAreReportedOnce) {
  struct Case {
    SpoolStatus status;
    Failure failure;
  };
  const Case cases[] = {
      {SpoolStatus::Refused, Failure::DeviceIoError},
      {SpoolStatus::NoDestination, Failure::DeviceUnavailable},
      {SpoolStatus::NotStarted, Failure::DeviceUnavailable},
      {SpoolStatus::TimedOut, Failure::DeviceTimeout},
  };
  for (const auto& c : cases) {
    FakeSpooler own;
    PrinterChannel channel{own};
    printText(channel, "TOTAL = 10 ", PrintSeparator::LineEnd);
    // Set after printing, so that start and write succeed and only the finish in releasePrinter
    // fails.
    own.finishStatus = c.status;
    EXPECT_EQ(failureOf([&] { channel.releasePrinter(); }), c.failure);
    EXPECT_FALSE(channel.deviceHeld());
    // The failed release already let the device go, so a second one has nothing to finish and must
    // not report the failure again.
    EXPECT_NO_THROW(channel.releasePrinter());
    EXPECT_EQ(own.jobs.at(0).bytes, "TOTAL = 10 \r\n");
  }
}

// After a failed write the job is given up and "second" is lost. It must not turn up in the next
// job, which holds only "third".
TEST_F(PrinterTest, FailedWriteIsReportedAndTheNextByteStartsANewJob) {
  printText(printer, "first", PrintSeparator::LineEnd);
  spooler.writeStatus = SpoolStatus::WriteFailed;
  EXPECT_EQ(failureOf([&] { printText(printer, "second", PrintSeparator::LineEnd); }),
            Failure::DeviceIoError);
  EXPECT_FALSE(printer.deviceHeld());
  spooler.writeStatus = SpoolStatus::Ok;
  printText(printer, "third", PrintSeparator::LineEnd);
  printer.releasePrinter();
  ASSERT_EQ(spooler.jobs.size(), 2u);
  EXPECT_EQ(spooler.jobs[0].bytes, "first\r\n");
  EXPECT_EQ(spooler.jobs[1].bytes, "third\r\n");
}

// The same step fails differently by status: WriteFailed is an I/O error, while NoDestination
// means that there is no device.
TEST_F(PrinterTest, FailedWriteOfAnLpWithoutPrinterMakesTheDeviceUnavailable) {
  spooler.writeStatus = SpoolStatus::NoDestination;
  EXPECT_EQ(failureOf([&] { printText(printer, "x", PrintSeparator::LineEnd); }),
            Failure::DeviceUnavailable);
}

// A signal that ends the program, come while the spooler was waited for, ends
// it as that signal asks: SIGINT as the break, the others as a stop.
TEST_F(PrinterTest, ASignalDuringTheSpoolerWaitEndsAsThatSignalAsks) {
  printText(printer, "x", PrintSeparator::LineEnd);
  spooler.finishStatus = SpoolStatus::Interrupted;
  spooler.interruption = SIGTERM;
  // Caught by hand instead of with EXPECT_THROW, because the signal carried by the request is
  // checked too.
  try {
    printer.releasePrinter();
    ADD_FAILURE() << "no stop";
  } catch (const TerminationRequest& request) {
    EXPECT_EQ(request.signal, SIGTERM);
  }
  printText(printer, "y", PrintSeparator::LineEnd);
  // finishStatus is still Interrupted, so only the signal differs between the two releases.
  spooler.interruption = SIGINT;
  EXPECT_THROW(printer.releasePrinter(), BreakRequest);
}

// What the screen showed goes out before each hand-over to the spooler, which can fail or wait.
TEST(PrinterChannelHook, RunsBeforeEverySpoolerOperation) {
  FakeSpooler spooler;
  std::vector<int> startsSeen;
  PrinterChannel channel{spooler, [&] { startsSeen.push_back(spooler.starts); }};
  printText(channel, "a", PrintSeparator::LineEnd);  // take the device, write the line
  channel.releasePrinter();
  // Each entry is the number of starts at the time of the call: 0 before the job is started, 1
  // before the line is written, and 1 before the job is finished.
  EXPECT_EQ(startsSeen, (std::vector<int>{0, 1, 1}));
}

TEST(PrinterChannelEnd, JobStillOpenIsHandedOverWhenTheChannelGoes) {
  FakeSpooler spooler;
  {
    PrinterChannel printer{spooler};
    printText(printer, "MEAN =", PrintSeparator::None);
  }
  ASSERT_EQ(spooler.jobs.size(), 1u);
  EXPECT_EQ(spooler.jobs[0].bytes, "MEAN =");
  EXPECT_TRUE(spooler.jobs[0].finished);
}

}  // namespace
}  // namespace textio
