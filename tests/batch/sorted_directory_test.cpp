/*
 * Checks that a directory's files are handed on in byte order whatever the batch size, and that a
 * stop signal ends the listing with Interrupted. Files are written by relative name and listed
 * through the path of the TempDir.
 */
#include "batch/read/sorted_directory.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace batch {
namespace {

using testing_support::TempDir;
using testing_support::writeFile;

TEST(ForEachFileInNameOrder, GivesRegularFilesInByteOrderInAnyBatchSize) {
  TempDir dir;
  // Byte order puts A10 before A2, capitals before small letters and the UTF-8 name last.
  const std::vector<std::string> names = {"B", "a", "A10", "A2", "z", "CASE7", "\xC3\xBC", "b-1"};
  for (const std::string& name : names) writeFile(name, "x");
  writeFile(".hidden", "x");
  writeFile(".CASE7.1a2b3c4d.tmp", "x");
  ::mkdir("subdir", 0755);
  ::symlink("CASE7", "link");
  ::symlink("subdir", "dirlink");
  ::symlink("nowhere", "broken");
  std::vector<std::string> expected = names;
  expected.push_back("link");
  std::sort(expected.begin(), expected.end());
  // Nine names are expected, so 9 fills one batch exactly, 1 to 3 need several passes and 100 is
  // never filled.
  for (std::size_t batch : {1u, 2u, 3u, 9u, 100u}) {
    std::vector<std::string> seen;
    EXPECT_EQ(forEachFileInNameOrder(dir.path(), [&](const std::string& name) { seen.push_back(name); }, batch),
              platform::FileError::None);
    EXPECT_EQ(seen, expected) << "batch " << batch;
  }
  EXPECT_EQ(forEachFileInNameOrder(dir.path() + "/none", [](const std::string&) {}), platform::FileError::NotFound);
}

int listingChecks = 0;
// The first five calls return 0, the later ones SIGTERM.
int stopAfterFive() { return ++listingChecks > 5 ? SIGTERM : 0; }

TEST(ForEachFileInNameOrder, AStopSignalEndsTheListing) {
  TempDir dir;
  for (int i = 0; i < 50; ++i) writeFile("F" + std::to_string(i), "x");
  std::vector<std::string> seen;
  EXPECT_EQ(forEachFileInNameOrder(dir.path(), [&](const std::string& name) { seen.push_back(name); }, 10, stopAfterFive),
            platform::FileError::Interrupted);
  EXPECT_TRUE(seen.empty());  // the first pass was cut short: nothing handed on
}

}  // namespace
}  // namespace batch
