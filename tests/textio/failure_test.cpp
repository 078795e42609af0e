/*
 * Checks the message text of several failures, and that failProgram throws a FatalFailure carrying
 * the line of its caller.
 */
#include "textio/failure.h"

#include <gtest/gtest.h>

namespace textio {
namespace {

TEST(FailureText, EveryFailureHasItsOwnText) {
  EXPECT_EQ(failureText(Failure::InputPastEndOfFile), "Input past end of file");
  EXPECT_EQ(failureText(Failure::PathFileAccessError), "Path/File access error");
  EXPECT_EQ(failureText(Failure::OutOfData), "Out of DATA");
  EXPECT_EQ(failureText(Failure::DiskMediaError), "Disk-media error");
  EXPECT_EQ(failureText(Failure::DeviceIoError), "Device I/O error");
  // A value with no text of its own gets this fallback.
  EXPECT_EQ(failureText(static_cast<Failure>(999)), "Unprintable error");
}

TEST(FailProgram, ThrowsTheFailureLocatedAtItsCaller) {
  int firstLine = 0, secondLine = 0;
  Location first, second;
  try {
    // The call must stay on the very next line: anything put between the two makes __LINE__ + 1
    // differ from the recorded offset.
    firstLine = __LINE__ + 1;
    failProgram(Failure::Overflow);
  } catch (const FatalFailure& f) {
    EXPECT_EQ(f.failure, Failure::Overflow);
    first = f.location;
  }
  try {
    secondLine = __LINE__ + 1;
    failProgram(Failure::Overflow);
  } catch (const FatalFailure& f) {
    second = f.location;
  }
  EXPECT_EQ(first.offset, firstLine);
  EXPECT_EQ(second.offset, secondLine);
  EXPECT_EQ(first.segment, second.segment);
}

}  // namespace
}  // namespace textio
