/*
 * Checks how patient codes become file names, and how response files, drafts and profiles are kept
 * in the folder. The tests create and read files by relative name, so they depend on the current
 * directory of the process and start from an empty one. Besides the result of a call, several
 * tests compare the complete directory listing, which shows leftovers as well as missing files.
 */
#include "form/folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files_posix.h"
#include "support/temp_dir.h"
#include "textio/failure.h"

namespace form {
namespace {

using testing_support::listDirectory;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
using textio::Failure;
using textio::failureText;

class FolderTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Must stay above folder, which is constructed from it; members are built in this order and
  // destroyed in reverse.
  platform::PosixFileSystem files;
  Folder folder{files};
};

// A code is refused for the reason that scl90's save of it gives.
TEST_F(FolderTest, CodesThatScl90RefusesAreRefusedForItsReason) {
  ::mkdir("SUB", 0755);
  ::symlink("/etc/passwd", "OUT");
  ::symlink("../../x", "SUB/UP");  // climbs above the folder
  const std::pair<const char*, Failure> cases[] = {
      {"../x", Failure::BadFileName},
      {"/etc/x", Failure::PathNotFound},       // the folder is the root: ETC/X below it
      {"J.R.SMITH", Failure::BadFileName},
      {"SMITH,J", Failure::BadFileName},
      {"A:X", Failure::DeviceUnavailable},
      {"LPT1:", Failure::DeviceUnavailable},
      {"NODIR/X", Failure::PathNotFound},
      {"OUT", Failure::PathFileAccessError},   // a link that leads out
      {"SUB/UP", Failure::PathFileAccessError},
      {"SUB", Failure::PathFileAccessError},   // a directory
  };
  for (const auto& [code, failure] : cases) {
    EXPECT_EQ(folder.checkCode(code).refusal, failureText(failure)) << code;
  }
  // Checking a code creates nothing: the listing holds just the two entries made above.
  EXPECT_EQ(listDirectory(), (std::vector<std::string>{"OUT", "SUB"}));
}

TEST_F(FolderTest, ACodeNamesItsFileAsScl90Does) {
  // The code is put in capitals and split after its eighth character, giving SMITHJOH and NSON.
  writeFile("SMITHJOH.NSON", "old");
  const CodeCheck existing = folder.checkCode("smithjohnson");
  EXPECT_EQ(existing.refusal, "");
  EXPECT_TRUE(existing.exists);
  // Codes that differ only in case give the same place, so they can be recognised as one file.
  EXPECT_EQ(existing.place, folder.checkCode("SMITHJOHNSON").place);
  EXPECT_FALSE(folder.checkCode("case7").exists);
}

TEST_F(FolderTest, TheResponseFileReplacesAnOldOneOnlyWhenAsked) {
  writeFile("CASE7", "old");
  ::chmod("CASE7", 0640);
  Administration a;
  a.id = "00000000000000aa";
  a.code = "case7";
  a.sheet[1] = 3;
  a.sheet[90] = 0;
  EXPECT_EQ(folder.writeResponse(a), "a response file of this code exists now");
  EXPECT_EQ(readFile("CASE7"), "old");
  a.replace = true;
  EXPECT_EQ(folder.writeResponse(a), "");
  // Each of the 90 items has a line: a blank in the place of the sign, the number, a blank and CR
  // LF. The unanswered -9999 has its sign there instead.
  std::string expected = " 3 \r\n";
  for (int i = 2; i < 90; ++i) expected += "-9999 \r\n";
  expected += " 0 \r\n";
  EXPECT_EQ(readFile("CASE7"), expected);
  struct stat st {};
  ASSERT_EQ(::stat("CASE7", &st), 0);
  // The new file takes over the mode of the old one; the mask drops the file type bits from
  // st_mode.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(listDirectory(), (std::vector<std::string>{"CASE7"}));
}

TEST_F(FolderTest, DraftsComeBackAndKilledTemporariesGo) {
  Administration a;
  a.id = "00000000000000ab";
  a.code = "X";
  a.ticketHash = std::string(64, 'c');
  a.sheet[11] = 2;
  ASSERT_EQ(folder.saveDraft(a), "");
  writeFile("." + draftName("00000000000000ab") + ".Ab12Cd", "half");  // a save killed midway
  writeFile(draftName("00000000000000ac"), "scl90-form draft 1\nid 00");  // cut short
  const DraftScan scan = folder.loadDrafts();
  ASSERT_EQ(scan.administrations.size(), 1u);
  EXPECT_EQ(scan.administrations[0].sheet[11], 2);
  EXPECT_EQ(scan.unreadable, (std::vector<std::string>{draftName("00000000000000ac")}));
  // The half-written temporary is removed, but the unreadable draft stays on disk and is reported
  // by name.
  EXPECT_EQ(listDirectory(), (std::vector<std::string>{draftName("00000000000000ab"), draftName("00000000000000ac")}));
  // No patient code can name a draft: its name holds a character that codes may not.
  EXPECT_EQ(folder.checkCode(draftName("00000000000000ab")).refusal, failureText(Failure::BadFileName));
}

TEST_F(FolderTest, TheProfileIsTheCompanionsReport) {
  // Each line has 5 characters, so the 89 x 5 blanks after the first line are exchanged for 89
  // answers of 1, which makes 90 lines.
  writeFile("P1", std::string(" 2 \r\n").append(89 * 5, ' ').replace(5, 89 * 5, [] {
    std::string rest;
    for (int i = 1; i < 90; ++i) rest += " 1 \r\n";
    return rest;
  }()));
  const Folder::Profile profile = folder.profile("p1");
  EXPECT_EQ(profile.failure, "");
  EXPECT_NE(profile.html.find("<svg"), std::string::npos);
  EXPECT_EQ(folder.profile("NONE").failure, failureText(Failure::FileNotFound));
}

}  // namespace
}  // namespace form
