/*
 * Checks DirectoryReadAhead, which hands on the files of a directory in name order with their
 * first bytes already read, and ReadAheadFiles, which serves such a file to a reader. Callers take
 * files with next() until it gives nothing, then ask listingError() whether that was the end or a
 * failure. The same results are expected where no thread can be started.
 */
#include "batch/read/read_ahead.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>

#include "batch/read/response_reader.h"
#include "platform/files_posix.h"
#include "support/no_threads.h"
#include "support/temp_dir.h"

namespace batch {
namespace {

using testing_support::TempDir;
using testing_support::writeFile;

// Ninety items of 5 bytes each, in the layout that the response reader takes.
std::string sheetText(int value) {
  std::string text;
  for (int item = 1; item <= 90; ++item) text += " " + std::to_string(value) + " \r\n";
  return text;
}

TEST(DirectoryReadAhead, GivesEveryFileInNameOrderWithItsBytes) {
  TempDir dir;
  ::mkdir("d", 0755);
  // More files than wait at once, so that the reading thread waits for room.
  const int count = static_cast<int>(READ_AHEAD_FILES) * 3 + 5;
  // Starting at 1000 keeps the numbers at four digits, so name order is also number order and the
  // loop below can tell each file by its count.
  for (int i = 0; i < count; ++i) writeFile("d/F" + std::to_string(1000 + i), sheetText(i % 5));
  // Not handed on: the count below leaves it out.
  writeFile("d/.hidden", "x");
  DirectoryReadAhead ahead(dir.path() + "/d");
  int seen = 0;
  while (std::optional<FileAhead> file = ahead.next()) {
    EXPECT_EQ(file->name, "F" + std::to_string(1000 + seen));
    EXPECT_EQ(file->bytes, sheetText(seen % 5));
    EXPECT_TRUE(file->whole);
    ++seen;
  }
  EXPECT_EQ(seen, count);
  EXPECT_EQ(ahead.listingError(), platform::FileError::None);
}

// Where no thread can be started the files come all the same, each read when asked for.
TEST(DirectoryReadAhead, WithoutAThreadGivesEveryFileHere) {
  TempDir dir;
  ::mkdir("d", 0755);
  const int count = static_cast<int>(READ_AHEAD_FILES) + 5;
  for (int i = 0; i < count; ++i) writeFile("d/F" + std::to_string(1000 + i), sheetText(i % 5));
  // Ten bytes more than are read ahead, so this file must come cut at the limit, marked as not
  // whole, and with its rest open for reading on.
  const std::string large(READ_AHEAD_LIMIT + 10, '1');
  // "G" sorts after every "F" name, so it is the file that comes when seen has reached count.
  writeFile("d/G", large);
  const int status = testing_support::runWithoutThreads([&] {
    DirectoryReadAhead ahead(dir.path() + "/d");
    int seen = 0;
    bool right = true;
    while (std::optional<FileAhead> file = ahead.next()) {
      if (seen < count)
        right = right && file->name == "F" + std::to_string(1000 + seen) && file->bytes == sheetText(seen % 5) && file->whole;
      else
        right = right && file->name == "G" && file->bytes == large.substr(0, READ_AHEAD_LIMIT) && !file->whole &&
                file->rest.isOpen();
      ++seen;
    }
    // A missing directory must be told from an empty one without a thread as well.
    DirectoryReadAhead missing(dir.path() + "/none");
    right = right && !missing.next() && missing.listingError() == platform::FileError::NotFound;
    // The + 1 is the large file.
    return right && seen == count + 1 && ahead.listingError() == platform::FileError::None ? 0 : 1;
  });
  if (status == testing_support::THREADS_NOT_REFUSED) GTEST_SKIP() << "threads are not refused here";
  EXPECT_EQ(status, 0);
}

TEST(DirectoryReadAhead, StopsEarlyAndReportsAMissingDirectory) {
  TempDir dir;
  ::mkdir("d", 0755);
  // Enough files that the reading is likely still under way when the object goes; its destructor
  // has to end the thread without any call of next().
  for (int i = 0; i < 200; ++i) writeFile("d/F" + std::to_string(i), "1");
  { DirectoryReadAhead ahead(dir.path() + "/d"); }  // destroyed at once: the thread stops
  DirectoryReadAhead missing(dir.path() + "/none");
  EXPECT_FALSE(missing.next().has_value());
  EXPECT_EQ(missing.listingError(), platform::FileError::NotFound);
}

// Stands for a stop signal that has already come, so the listing is broken off from the start.
int stopped() { return SIGTERM; }

TEST(DirectoryReadAhead, AStopSignalEndsTheListing) {
  TempDir dir;
  ::mkdir("d", 0755);
  for (int i = 0; i < 20; ++i) writeFile("d/F" + std::to_string(i), "1");
  DirectoryReadAhead ahead(dir.path() + "/d", false, stopped);
  // No file comes although 20 are there, and the error tells this from an empty directory.
  EXPECT_FALSE(ahead.next().has_value());
  EXPECT_EQ(ahead.listingError(), platform::FileError::Interrupted);
}

TEST(ReadAheadFiles, ReadsLikeTheHostAlsoPastWhatWasReadAhead) {
  TempDir dir;
  platform::PosixFileSystem host;
  // 90 items far beyond the bytes read ahead: blanks first.
  const std::string large = std::string(READ_AHEAD_LIMIT + 100, ' ') + sheetText(3);
  writeFile("LARGE", large);
  writeFile("SMALL", sheetText(2));
  for (const char* name : {"LARGE", "SMALL"}) {
    const std::string path = dir.path() + "/" + name;
    DirectoryReadAhead ahead(dir.path());
    std::optional<FileAhead> file;
    // Passes over the files before the wanted one. If it never comes, file ends up empty and the
    // ASSERT below stops the test.
    while ((file = ahead.next()) && file->name != name) {}
    ASSERT_TRUE(file) << name;
    ReadAheadFiles served(*file);
    // The plain read of the same path is the measure: error and sheet must not depend on where the
    // bytes came from.
    const SheetReading direct = readResponseFile(host, path);
    const SheetReading viaAhead = readResponseFile(served, path);
    EXPECT_EQ(viaAhead.error, direct.error) << name;
    EXPECT_EQ(viaAhead.sheet, direct.sheet) << name;
    // Guards against both readings being wrong alike: the 3 can be reached only by reading on past
    // the limit.
    EXPECT_EQ(viaAhead.sheet[90], std::string(name) == "LARGE" ? 3.0f : 2.0f) << name;
  }
}

}  // namespace
}  // namespace batch
