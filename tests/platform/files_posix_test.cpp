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
  EXPECT_EQ(files.resolve(false, {"SMITH"}).hostPath, dir.path() + "/SMITH");
  EXPECT_EQ(files.resolve(false, {"JONES"}).hostPath, dir.path() + "/Jones");
  Resolution missing = files.resolve(false, {"SUB", "NEW"});
  EXPECT_EQ(missing.error, FileError::None);
  EXPECT_FALSE(missing.exists);
  EXPECT_EQ(missing.hostPath, dir.path() + "/sub/NEW");
  EXPECT_EQ(files.resolve(false, {"NODIR", "NEW"}).error, FileError::PathNotFound);
  EXPECT_EQ(files.resolve(false, {"SMITH", "NEW"}).error, FileError::PathNotFound);
  // An absolute path goes through the same lookup from the root.
  Resolution absolute = files.resolve(true, {"TMP"});
  EXPECT_TRUE(absolute.exists);
  EXPECT_EQ(absolute.hostPath, "/tmp");
  Resolution root = files.resolve(true, {});
  EXPECT_EQ(root.hostPath, "/");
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
  Opened opened = files.beginReplacement(dir.path() + "/LINK");
  ASSERT_EQ(opened.error, FileError::None);
  ASSERT_EQ(files.write(opened.handle, "new"), FileError::None);
  ASSERT_EQ(files.commit(opened.handle), FileError::None);
  EXPECT_TRUE(std::filesystem::is_symlink("LINK"));
  EXPECT_EQ(testing_support::readFile("TARGET"), "new");
}

// A save killed after naming its finished file and before renaming it leaves that file
// behind; the next save of the same target removes it, but not the file of a save in progress.
TEST(PosixFiles, ASaveRemovesTheTemporariesOfKilledSavesOfItsTarget) {
  for (bool useTmpFile : {true, false}) {
    TempDir dir;
    PosixFileSystem files{PosixFileOptions{useTmpFile}};
    writeFile("OLD", "old");
    writeFile(".OLD.0123abcd.tmp", "killed");
    writeFile(".OLD.89abcdef.tmp", "in progress");
    writeFile(".OLD.tmp", "");
    writeFile(".OLDER.0123abcd.tmp", "");
    writeFile(".OTHER.0123abcd.tmp", "");
    int held = ::open(".OLD.89abcdef.tmp", O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    Opened opened = files.beginReplacement(dir.path() + "/OLD");
    ASSERT_EQ(opened.error, FileError::None);
    ASSERT_EQ(files.write(opened.handle, "new"), FileError::None);
    ASSERT_EQ(files.commit(opened.handle), FileError::None);
    ::close(held);
    EXPECT_EQ(testing_support::listDirectory(),
              (std::vector<std::string>{".OLD.89abcdef.tmp", ".OLD.tmp", ".OLDER.0123abcd.tmp", ".OTHER.0123abcd.tmp", "OLD"}))
        << "useTmpFile " << useTmpFile;
    EXPECT_EQ(testing_support::readFile("OLD"), "new");
  }
}

// The file of a save in progress holds a lock until it is in place, and none after.
TEST(PosixFiles, AReplacementIsLockedUntilItIsInPlace) {
  TempDir dir;
  PosixFileSystem files{PosixFileOptions{false}};
  writeFile("OLD", "old");
  Opened opened = files.beginReplacement(dir.path() + "/OLD");
  ASSERT_EQ(opened.error, FileError::None);
  std::vector<std::string> names = testing_support::listDirectory();
  ASSERT_EQ(names.size(), 2u);
  int temporary = ::open(names[0].c_str(), O_RDONLY);
  EXPECT_NE(::flock(temporary, LOCK_EX | LOCK_NB), 0);
  ::close(temporary);
  ASSERT_EQ(files.commit(opened.handle), FileError::None);
  int placed = ::open("OLD", O_RDONLY);
  EXPECT_EQ(::flock(placed, LOCK_EX | LOCK_NB), 0);
  ::close(placed);
}

}  // namespace
}  // namespace platform
