/*
 * Checks readResponseFile on whole files: which item separators it takes, what damaged items are
 * read as, and which faults end the reading. Damage gives a warning and a value, while a short
 * file or an overflow gives an error. Each case is written to the same file and read back through
 * the real file system.
 */
#include "batch/read/response_reader.h"

#include <gtest/gtest.h>

#include "platform/files_posix.h"
#include "support/temp_dir.h"

namespace batch {
namespace {

using testing_support::TempDir;
using testing_support::writeFile;

std::string savedFile(float value = 2) {
  std::string text;
  // A negative value writes -9999, which is read as unanswered. An answer takes 5 bytes, as in " 2
  // \r\n", and the offsets below count on that.
  for (int item = 1; item <= 90; ++item) text += value < 0 ? "-9999 \r\n" : " " + std::to_string(static_cast<int>(value)) + " \r\n";
  return text;
}

TEST(ReadResponseFile, ReadsAsLoadReadsAndWarnsOfDamagedItems) {
  TempDir dir;
  platform::PosixFileSystem files;
  struct Case {
    const char* name;
    std::string contents;
    float item1, item2, item90;
    std::vector<std::string> warnings;
    std::string error;
  };
  std::string lf;
  for (int item = 1; item <= 90; ++item) lf += "1\n";
  // Three damaged items replace the first three, 3 * 5 = 15 bytes, so the file still has 90.
  std::string damaged = "3X\r\nX\r\n\r\n" + savedFile().substr(3 * 5);
  std::string longer = savedFile() + " 4 \r\n 4 \r\n";
  // An item longer than anything kept of it: named by its length, not copied into the warning.
  std::string huge = "3" + std::string(300000, 'X') + "\r\n" + savedFile().substr(5);
  // Three items on the first line and 87 after it make 90, with a comma after the last.
  std::string commas = "1,2,3\r\n";
  for (int item = 4; item <= 90; ++item) commas += "0,";
  const Case cases[] = {
      {"saved", savedFile(), 2, 2, 2, {}, ""},
      {"unanswered", savedFile(-1), core::NULL_SCORE, core::NULL_SCORE, core::NULL_SCORE, {}, ""},
      {"LF line ends", lf, 1, 1, 1, {}, ""},
      {"more than 90 items", longer, 2, 2, 2, {}, ""},
      {"commas", commas, 1, 2, 0, {}, ""},
      {"damaged items",
       damaged,
       3,
       0,
       2,
       {"item 1: \"3X\" is not a plain number; read as 3, as LOAD reads it",
        "item 2: \"X\" is not a plain number; read as 0, as LOAD reads it",
        "item 3: an empty item is not a plain number; read as 0, as LOAD reads it"},
       ""},
      {"an item of 300,000 bytes", huge, 3, 2, 2,
       {"item 1: an item of 300003 bytes; read as 3, as LOAD reads it"}, ""},
      {"short", savedFile().substr(0, 89 * 5), 2, 2, 0, {},
       "Input past end of file: the file ends after 89 of 90 items"},
      {"overflow", " 1 \r\n 1E99 \r\n" + savedFile(), 1, 0, 0, {}, "Overflow at item 2"},
  };
  for (const Case& c : cases) {
    writeFile("SHEET", c.contents);
    const SheetReading reading = readResponseFile(files, dir.path() + "/SHEET");
    EXPECT_EQ(reading.error, c.error) << c.name;
    EXPECT_EQ(reading.warnings, c.warnings) << c.name;
    EXPECT_EQ(reading.sheet[1], c.item1) << c.name;
    // After an error only item 1, read before the fault, is compared; the other two values of such
    // a case are not looked at.
    if (c.error.empty()) {
      EXPECT_EQ(reading.sheet[2], c.item2) << c.name;
      EXPECT_EQ(reading.sheet[90], c.item90) << c.name;
    }
  }
  EXPECT_EQ(readResponseFile(files, dir.path() + "/NONE").error, "File not found");
  // The directory itself exists but cannot be read as a file, so its error differs from that of a
  // missing one.
  EXPECT_EQ(readResponseFile(files, dir.path()).error, "Path/File access error");
}

}  // namespace
}  // namespace batch
