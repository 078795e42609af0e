#include "platform/replace_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/temp_dir.h"

namespace platform {
namespace {

using testing_support::listDirectory;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

/// The working directory, opened as a save's directory.
struct Here {
  // "." is resolved when this member is built, so a Here must be declared after the TempDir that
  // changes the working directory. Destruction runs in reverse, closing the descriptor before the
  // directory is removed.
  int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ~Here() { ::close(fd); }
};

// Runs a whole save and gives the first error; a failed step skips the later ones, so nothing is
// committed after a failed write.
FileError replace(int directory, const std::string& name, const std::string& bytes, bool useTmpFile) {
  FileReplacement file{ReplaceOptions{useTmpFile}};
  FileError error = file.begin(directory, name);
  if (error == FileError::None) error = file.write(bytes);
  if (error == FileError::None) error = file.commit();
  return error;
}

/// Holds the lock of a save in progress on a file, as another process of this program would.
int holdAsASave(const std::string& name) {
  // The descriptor is handed to the caller, who must keep it open for as long as the lock is to
  // last. A write lock needs a descriptor open for writing.
  const int fd = ::open(name.c_str(), O_RDWR);
  // Zeroed because F_OFD_SETLK requires l_pid to be 0.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = SAVE_LOCK_OFFSET;
  lock.l_len = 1;
  // An open file description owns this lock, not the process, so a save in this same process meets
  // it as a foreign one. A plain F_SETLK lock would not conflict here.
  EXPECT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
  return fd;
}

// Uses lstat, so a link gives its own inode and not its target's; 0 means that the name does not
// exist.
ino_t inodeOf(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Whatever someone who may write in the folder puts under the hidden name that a save tries
// first, the save goes through, under another name, and leaves what was planted as it was.
TEST(FileReplacement, NamesPlantedWhereTheTemporaryGoesNeitherBlockNorRedirect) {
  struct Planting {
    const char* what;
    std::function<void(const std::string&)> plant;
    // Giving a file to another owner takes root, so such a case is skipped for other users.
    bool needsRoot;
  };
  // The last planting stores its lock's descriptor here through a reference; -1 means that no lock
  // is held.
  int held = -1;
  const Planting plantings[] = {
      {"a link to a file outside", [](const std::string& n) { std::filesystem::create_symlink("VICTIM", n); }, false},
      {"a dangling link", [](const std::string& n) { std::filesystem::create_symlink("GONE", n); }, false},
      {"a second name of a file", [](const std::string& n) { std::filesystem::create_hard_link("VICTIM", n); }, false},
      {"a directory", [](const std::string& n) { std::filesystem::create_directory(n); }, false},
      {"a fifo", [](const std::string& n) { ::mkfifo(n.c_str(), 0666); }, false},
      {"someone else's file, open to all",
       [](const std::string& n) {
         writeFile(n, "theirs");
         ::chmod(n.c_str(), 0666);
         ASSERT_EQ(::chown(n.c_str(), 65534, 65534), 0);
       },
       true},
      {"a save in progress",
       [&held](const std::string& n) {
         writeFile(n, "in progress");
         held = holdAsASave(n);
       },
       false},
  };
  for (const Planting& planting : plantings) {
    if (planting.needsRoot && ::geteuid() != 0) continue;
    for (bool useTmpFile : {true, false}) {
      // OLD exists before the save and NEW does not, so both replacing and creating are covered.
      for (const std::string target : {"OLD", "NEW"}) {
        SCOPED_TRACE(std::string(planting.what) + ", " + target + (useTmpFile ? ", O_TMPFILE" : ", named"));
        TempDir dir;
        Here here;
        writeFile("VICTIM", "victim");
        if (target == "OLD") writeFile("OLD", "old");
        const std::string planted = temporaryNameOf(target);
        planting.plant(planted);
        // Taken after planting and compared after the save: a save that removed the planted entry
        // and put its own file there would normally show another inode.
        const ino_t plantedInode = inodeOf(planted);
        EXPECT_EQ(replace(here.fd, target, "new", useTmpFile), FileError::None);
        EXPECT_EQ(readFile(target), "new");
        // Writing through the planted symbolic or hard link would have changed this file.
        EXPECT_EQ(readFile("VICTIM"), "victim");
        EXPECT_EQ(inodeOf(planted), plantedInode);
        // Exactly these three names may remain. A leftover temporary would be a fourth, and so
        // would GONE, had the dangling link been followed.
        std::vector<std::string> expected{planted, target, "VICTIM"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listDirectory(), expected);
        // Closing releases the lock, so it waits until the save has been checked. The reset keeps
        // the next round from closing a reused descriptor number.
        if (held >= 0) ::close(held);
        held = -1;
      }
    }
  }
}

// A target whose name is as long as the host allows still gets a temporary of its own.
TEST(FileReplacement, ATargetOfTheLongestNameIsReplaced) {
  for (bool useTmpFile : {true, false}) {
    TempDir dir;
    Here here;
    // With the usual limit of 255 bytes for a name, a temporary that added more than five bytes to
    // these 250 could not be created.
    const std::string name(250, 'a');
    writeFile(name, "old");
    FileReplacement file{ReplaceOptions{useTmpFile}};
    ASSERT_EQ(file.begin(here.fd, name), FileError::None) << "useTmpFile " << useTmpFile;
    if (!useTmpFile) {
      // The bound lies far below 250, so the temporary's name cannot contain the whole target
      // name.
      EXPECT_LE(file.temporaryName().size(), 43u);
    }
    ASSERT_EQ(file.write("new"), FileError::None);
    ASSERT_EQ(file.commit(), FileError::None);
    EXPECT_EQ(readFile(name), "new");
    EXPECT_EQ(listDirectory(), (std::vector<std::string>{name}));
    // The same length again for a target that does not exist yet.
    EXPECT_EQ(replace(here.fd, std::string(250, 'b'), "new", useTmpFile), FileError::None);
  }
}

// A large file is sent on to the disk in steps while it is written: what is
// committed is every byte, in order, and a file begun again after a discard
// starts from nothing; a discarded one leaves the old file.
TEST(FileReplacement, ALargeFileWrittenInPiecesIsWholeAndInOrder) {
  for (bool useTmpFile : {true, false}) {
    TempDir dir;
    Here here;
    writeFile("OUT", "old");
    std::string expected;
    {
      FileReplacement file{ReplaceOptions{useTmpFile}};
      ASSERT_EQ(file.begin(here.fd, "OUT"), FileError::None);
      ASSERT_EQ(file.write(std::string(9 << 20, 'x')), FileError::None);
      file.discard();
      EXPECT_EQ(readFile("OUT"), "old");
      ASSERT_EQ(file.begin(here.fd, "OUT"), FileError::None);
      for (int piece = 0; piece < 400; ++piece) {  // 64 KiB and a little, 26 MB in all
        std::string bytes((64 << 10) + piece, static_cast<char>('a' + piece % 26));
        expected += bytes;
        ASSERT_EQ(file.write(bytes), FileError::None);
      }
      ASSERT_EQ(file.commit(), FileError::None);
    }
    EXPECT_EQ(readFile("OUT") == expected, true) << "useTmpFile " << useTmpFile;
    EXPECT_EQ(listDirectory(), (std::vector<std::string>{"OUT"}));
  }
}

TEST(FileReplacement, RefusesWhatIsNotAFileToReplace) {
  TempDir dir;
  Here here;
  writeFile("FILE", "x");
  std::filesystem::create_directory("DIR");
  std::filesystem::create_symlink("FILE", "LINK");
  const std::pair<const char*, FileError> cases[] = {
      {"", FileError::AccessDenied},
      {"DIR", FileError::AccessDenied},
      {"LINK", FileError::AccessDenied},  // never followed: the caller finds the file first
      {"FILE/X", FileError::AccessDenied},
  };
  for (const auto& [name, error] : cases) {
    // A new object for each case, so no refusal depends on the one before.
    FileReplacement file;
    EXPECT_EQ(file.begin(here.fd, name), error) << name;
  }
  EXPECT_EQ(readFile("FILE"), "x");
  EXPECT_EQ(listDirectory(), (std::vector<std::string>{"DIR", "FILE", "LINK"}));
}

// A file named on a command line is written through its links, and keeps its owner, group and bits.
TEST(PlaceOfPath, WritesThroughLinksToTheTarget) {
  TempDir dir;
  std::filesystem::create_directories("real/deeper");
  writeFile("real/deeper/TARGET", "old");
  ::chmod("real/deeper/TARGET", 0604);
  // Only root may give the file away, so the owner is checked under the same condition below.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown("real/deeper/TARGET", 65534, 65534), 0);
  }
  // A relative link is resolved from its own directory: LINK leads to real/HOP, whose
  // "deeper/TARGET" then means real/deeper/TARGET.
  std::filesystem::create_symlink("deeper/TARGET", "real/HOP");
  std::filesystem::create_symlink("real/HOP", "LINK");
  // The link's target is missing but its directory exists, so the save creates real/NEWFILE.
  std::filesystem::create_symlink(dir.path() + "/real/NEWFILE", "DANGLING");
  std::filesystem::create_symlink("LOOP2", "LOOP1");
  std::filesystem::create_symlink("LOOP1", "LOOP2");

  for (const char* path : {"LINK", "DANGLING"}) {
    PathPlace place;
    ASSERT_EQ(placeOfPath(path, place), FileError::None) << path;
    EXPECT_EQ(replace(place.directory, place.name, "new", true), FileError::None) << path;
  }
  // The new file must take the place of the target, not of the link that named it.
  EXPECT_TRUE(std::filesystem::is_symlink("LINK"));
  EXPECT_TRUE(std::filesystem::is_symlink("DANGLING"));
  EXPECT_EQ(readFile("real/deeper/TARGET"), "new");
  EXPECT_EQ(readFile("real/NEWFILE"), "new");
  struct stat st {};
  ASSERT_EQ(::stat("real/deeper/TARGET", &st), 0);
  // The mask drops the file type bits. A new file under the common umask 022 would have 0644, so
  // 0604 shows that the old bits were carried over.
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  if (::geteuid() == 0) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }

  const std::pair<const char*, FileError> refused[] = {
      {"LOOP1", FileError::Refused},
      {"NODIR/X", FileError::PathNotFound},
      {"real/deeper/TARGET/X", FileError::PathNotFound},
      {"real/", FileError::AccessDenied},
  };
  for (const auto& [path, error] : refused) {
    PathPlace place;
    EXPECT_EQ(placeOfPath(path, place), error) << path;
  }
}

}  // namespace
}  // namespace platform
