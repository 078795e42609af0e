/*
 * Round-trips a score sheet through a response file on the real file system, comparing the raw
 * bytes before reading them back. Further cases cover a file that ends early, a missing file and a
 * refused name, each identified by its failure code.
 */
#include "textio/response_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files_posix.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace textio {
namespace {

using testing_support::failureOf;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

TEST(ResponseFile, WritesNinetyNumberLinesAndReadsThemBack) {
  TempDir dir;
  platform::PosixFileSystem fileSystem;
  TextFiles files(fileSystem);
  core::ScoreSheet sheet{};
  sheet[1] = 3;
  sheet[2] = 2.5f;
  sheet[5] = core::NULL_SCORE;
  sheet[90] = 4;
  sheet[0] = 7;   // slot 0 and the slots past the checklist are no items
  sheet[91] = 7;
  writeResponseFile(files, "case7", sheet);
  std::string expected = " 3 \r\n 2.5 \r\n 0 \r\n 0 \r\n-9999 \r\n";
  // Items 6 to 89 give 84 zero lines; with the five before and item 90 after, that makes 90.
  for (int item = 6; item < 90; ++item) expected += " 0 \r\n";
  expected += " 4 \r\n";
  EXPECT_EQ(readFile("CASE7"), expected) << "the name as the text files make it, nothing around the 90 lines";

  core::ScoreSheet loaded{};
  // No item was saved as 1, so an item the read skips shows up as a mismatch, while slots 0 and 91
  // must keep this 1 rather than the 7 set before writing.
  loaded.fill(1);
  readResponseFile(files, "CASE7", loaded);
  for (int item = 1; item <= core::ITEM_COUNT; ++item) EXPECT_EQ(loaded[item], sheet[item]) << item;
  EXPECT_EQ(loaded[0], 1) << "only the items are read";
  EXPECT_EQ(loaded[91], 1);
}

TEST(ResponseFile, AShortFileFailsWithTheItemsReadSoFarInTheSheet) {
  TempDir dir;
  platform::PosixFileSystem fileSystem;
  TextFiles files(fileSystem);
  // Two lines only, so the read fails at item 3 with items 1 and 2 already stored.
  writeFile("SHORT", " 1 \r\n 2 \r\n");
  core::ScoreSheet sheet{};
  EXPECT_EQ(failureOf([&] { readResponseFile(files, "SHORT", sheet); }), Failure::InputPastEndOfFile);
  EXPECT_EQ(sheet[1], 1);
  EXPECT_EQ(sheet[2], 2);
  files.abandonAll();  // as every caller does after a failure
  EXPECT_EQ(failureOf([&] { readResponseFile(files, "NONE", sheet); }), Failure::FileNotFound);
  EXPECT_EQ(failureOf([&] { writeResponseFile(files, "J.R.SMITH", sheet); }), Failure::BadFileName);
}

}  // namespace
}  // namespace textio
