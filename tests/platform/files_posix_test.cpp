#include "platform/files_posix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "support/temp_dir.h"

namespace platform {
namespace {

using testing_support::TempDir;
using testing_support::writeFile;

TEST(FileErrorFromErrno, SortsTheHostsReasons) {
  const std::pair<int, FileError> cases[] = {
      {0, FileError::None},
      {ENOENT, FileError::NotFound},
      {ENOTDIR, FileError::PathNotFound},
      {EACCES, FileError::AccessDenied},
      {EPERM, FileError::AccessDenied},
      {EISDIR, FileError::AccessDenied},
      {EROFS, FileError::ReadOnly},
      {EAGAIN, FileError::Locked},
      {EWOULDBLOCK, FileError::Locked},
      {ETXTBSY, FileError::Locked},
      {EMFILE, FileError::NoMoreFiles},
      {ENFILE, FileError::NoMoreFiles},
      {ENOSPC, FileError::NoSpace},
      {EDQUOT, FileError::NoSpace},
      {EFBIG, FileError::NoSpace},
      {EIO, FileError::DeviceError},
      {ENAMETOOLONG, FileError::Refused},
      {ELOOP, FileError::Refused},
  };
  for (const auto& [error, expected] : cases) EXPECT_EQ(fileErrorFromErrno(error), expected) << "errno " << error;
}

TEST(PosixResolve, PrefersTheExactNameThenTheFirstInByteOrder) {
  TempDir dir;
  PosixFileSystem files;
  writeFile("SMITH", "");
  writeFile("smith", "");
  writeFile("Jones", "");
  writeFile("jones", "");
  std::filesystem::create_directory("sub");
  EXPECT_EQ(files.resolve(false, {"SMITH"}).hostPath, "SMITH");
  EXPECT_EQ(files.resolve(false, {"JONES"}).hostPath, "Jones");
  Resolution missing = files.resolve(false, {"SUB", "NEW"});
  EXPECT_EQ(missing.error, FileError::None);
  EXPECT_FALSE(missing.exists);
  EXPECT_EQ(missing.hostPath, "sub/NEW");
  EXPECT_EQ(files.resolve(false, {"NODIR", "NEW"}).error, FileError::PathNotFound);
  EXPECT_EQ(files.resolve(false, {"SMITH", "NEW"}).error, FileError::PathNotFound);
  // An absolute path counts from the working directory too.
  Resolution absolute = files.resolve(true, {"SUB"});
  EXPECT_TRUE(absolute.exists);
  EXPECT_EQ(absolute.hostPath, "sub");
  EXPECT_FALSE(files.resolve(true, {"TMP"}).exists);
  Resolution root = files.resolve(true, {});
  EXPECT_TRUE(root.exists);
  EXPECT_EQ(root.hostPath, ".");
}

// The names of a directory are kept between look-ups and follow its changes, whoever makes them.
// In a directory of a few names (read again at each look-up), of 31 other names (it passes
// 32 during the test and is watched from then on), of 40 and of 400 (watched from the first
// look-up, one block and several).
TEST(PosixResolve, FindsNamesMadeAndRemovedSinceTheLastLookUp) {
  for (int others : {0, 31, 40, 400}) {
    SCOPED_TRACE(std::to_string(others) + " other names");
    TempDir dir;
    PosixFileSystem files;
    for (int i = 1; i <= others; ++i) writeFile("other" + std::to_string(i), "");
    writeFile("smith", "");
    EXPECT_EQ(files.resolve(false, {"SMITH"}).hostPath, "smith");
    EXPECT_EQ(files.resolve(false, {"JONES"}).hostPath, "JONES");
    writeFile("jones", "");
    std::filesystem::rename("smith", "Smyth");
    Resolution jones = files.resolve(false, {"JONES"});
    EXPECT_TRUE(jones.exists);
    EXPECT_EQ(jones.hostPath, "jones");
    EXPECT_FALSE(files.resolve(false, {"SMITH"}).exists);
    EXPECT_EQ(files.resolve(false, {"SMYTH"}).hostPath, "Smyth");
    std::filesystem::remove("jones");
    EXPECT_FALSE(files.resolve(false, {"JONES"}).exists);
    writeFile("Brown", "");
    EXPECT_EQ(files.resolve(false, {"BROWN"}).hostPath, "Brown");
    EXPECT_EQ(files.resolve(false, {"OTHER1"}).hostPath, others > 0 ? "other1" : "OTHER1");
    std::filesystem::create_directory("sub");
    writeFile("sub/case7", "");
    EXPECT_EQ(files.resolve(false, {"SUB", "CASE7"}).hostPath, "sub/case7");
  }
}

TEST(PosixFiles, ReadsBlocksToTheEnd) {
  TempDir dir;
  PosixFileSystem files;
  writeFile("IN", "abcdef");
  Opened opened = files.openForReading(dir.path() + "/IN");
  ASSERT_EQ(opened.error, FileError::None);
  char buffer[4];
  EXPECT_EQ(files.read(opened.handle, buffer, sizeof buffer).count, 4u);
  EXPECT_EQ(files.read(opened.handle, buffer, sizeof buffer).count, 2u);
  EXPECT_EQ(files.read(opened.handle, buffer, sizeof buffer).count, 0u);
  files.close(opened.handle);
  EXPECT_EQ(files.openForReading(dir.path() + "/NONE").error, FileError::NotFound);
}

TEST(PosixFiles, ReplacesTheFileThatALinkNames) {
  TempDir dir;
  PosixFileSystem files;
  writeFile("TARGET", "old");
  std::filesystem::create_symlink("TARGET", "LINK");
  Opened opened = files.beginReplacement(files.resolve(false, {"LINK"}));
  ASSERT_EQ(opened.error, FileError::None);
  ASSERT_EQ(files.write(opened.handle, "new"), FileError::None);
  ASSERT_EQ(files.commit(opened.handle), FileError::None);
  EXPECT_TRUE(std::filesystem::is_symlink("LINK"));
  EXPECT_EQ(testing_support::readFile("TARGET"), "new");
}

// The opening that follows a look-up goes where the look-up led, without walking the path
// again: a directory renamed in between still gets the file.
TEST(PosixFiles, OpensWhereTheLookUpLed) {
  TempDir dir;
  PosixFileSystem files;
  std::filesystem::create_directory("sub");
  writeFile("sub/OLD", "old");
  const Resolution found = files.resolve(false, {"SUB", "OLD"});
  const Resolution fresh = files.resolve(false, {"SUB", "NEW"});
  std::filesystem::rename("sub", "moved");
  Opened reading = files.openFoundForReading(found);
  ASSERT_EQ(reading.error, FileError::None);
  char buffer[8];
  EXPECT_EQ(files.read(reading.handle, buffer, sizeof buffer).count, 3u);
  files.close(reading.handle);
  Opened opened = files.beginReplacement(fresh);
  ASSERT_EQ(opened.error, FileError::None);
  ASSERT_EQ(files.write(opened.handle, "new"), FileError::None);
  ASSERT_EQ(files.commit(opened.handle), FileError::None);
  EXPECT_EQ(testing_support::readFile("moved/NEW"), "new");
  EXPECT_EQ(testing_support::listDirectory(), (std::vector<std::string>{"moved"}));
}

// A save killed after naming its finished file and before renaming it leaves that file
// behind; the next save of the same target removes it, and nothing else.
TEST(PosixFiles, ASaveRemovesTheTemporaryOfAKilledSaveOfItsTarget) {
  for (bool useTmpFile : {true, false}) {
    TempDir dir;
    PosixFileSystem files{PosixFileOptions{useTmpFile}};
    writeFile("OLD", "old");
    writeFile(".OLD.scl90.tmp", "killed");
    for (const char* other : {".OLD.0123abcd.tmp", ".OLD.tmp", ".OLDER.scl90.tmp", ".OTHER.scl90.tmp", ".old.scl90.tmp"})
      writeFile(other, "");
    Opened opened = files.beginReplacement(files.resolve(false, {"OLD"}));
    ASSERT_EQ(opened.error, FileError::None);
    ASSERT_EQ(files.write(opened.handle, "new"), FileError::None);
    ASSERT_EQ(files.commit(opened.handle), FileError::None);
    EXPECT_EQ(testing_support::listDirectory(),
              (std::vector<std::string>{".OLD.0123abcd.tmp", ".OLD.tmp", ".OLDER.scl90.tmp", ".OTHER.scl90.tmp",
                                        ".old.scl90.tmp", "OLD"}))
        << "useTmpFile " << useTmpFile;
    EXPECT_EQ(testing_support::readFile("OLD"), "new");
  }
}

// The file of a save in progress holds the save's lock until it is in place; once there it
// holds no lock at all, so that a save that follows at once is not refused.
TEST(PosixFiles, AReplacementIsLockedUntilItIsInPlace) {
  TempDir dir;
  PosixFileSystem files{PosixFileOptions{false}};
  writeFile("OLD", "old");
  Opened opened = files.beginReplacement(files.resolve(false, {"OLD"}));
  ASSERT_EQ(opened.error, FileError::None);
  EXPECT_EQ(testing_support::listDirectory(), (std::vector<std::string>{".OLD.scl90.tmp", "OLD"}));
  int temporary = ::open(".OLD.scl90.tmp", O_RDONLY);
  ASSERT_GE(temporary, 0);
  struct flock probe {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = SAVE_LOCK_OFFSET;
  probe.l_len = 1;
  EXPECT_NE(::fcntl(temporary, F_OFD_SETLK, &probe), 0);
  ::close(temporary);
  ASSERT_EQ(files.commit(opened.handle), FileError::None);
  int placed = ::open("OLD", O_RDONLY);
  EXPECT_EQ(::fcntl(placed, F_OFD_SETLK, &probe), 0);
  EXPECT_EQ(::flock(placed, LOCK_EX | LOCK_NB), 0);
  ::close(placed);
}

}  // namespace
}  // namespace platform
