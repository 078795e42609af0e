/*
 * Follows a typed file name down to the bytes on disk. normalizeFileName turns the name into an
 * upper-case path or a failure. TextFiles then opens it on a numbered channel through a
 * PosixFileSystem and reads or writes number items in blocks. Output reaches its final name at
 * closeAll, while abandonAll drops it and leaves an older file as it was. Tests that need other
 * limits, users or mounts do their work in a child process and hand the outcome back as an exit
 * status.
 */
#include "textio/text_file.h"

#include <gtest/gtest.h>

#include "support/failure_of.h"
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files_posix.h"
#include "textio/text_rules.h"
#include "support/temp_dir.h"

namespace textio {
namespace {

using testing_support::listDirectory;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

using testing_support::failureOf;

/// Child exit status for "no failure"; a failure f exits with 1 + f.
constexpr int CHILD_OK = 0;
// Runs in the child process, where a failure can reach the parent only as a number. The added 1
// keeps a Failure whose value is 0 apart from CHILD_OK. The callers' own setup codes, such as 100,
// must stay clear of the values this can give.
int childStatusOf(const std::function<void()>& operation) {
  std::optional<Failure> failure = failureOf(operation);
  return failure ? 1 + static_cast<int>(*failure) : CHILD_OK;
}
// The parent's half of the same encoding. It has to change together with childStatusOf, or the
// comparisons of exit statuses no longer mean anything.
int childStatus(Failure failure) { return 1 + static_cast<int>(failure); }

// ---- names ----

struct NameCase {
  std::string typed;
  std::string path;                ///< the normalized path when it succeeds
  std::optional<Failure> failure;  ///< or the failure it meets
};

// Only the failure is compared here, so the path column stays empty. A single letter before the
// colon counts as a drive and gives DeviceUnavailable, while the digit in "1:X" makes a bad name.
// "ABCDEFGHIJ.DAT" is split after eight characters into "ABCDEFGH.IJ.DAT", which has one dot too
// many.
TEST(NormalizeFileName, RefusesNamesThatCannotBeUsed) {
  const NameCase cases[] = {
      {"", "", Failure::BadFileNameOrNumber},
      {"J.R.SMITH", "", Failure::BadFileName},       // two dots
      {"SMITH,J", "", Failure::BadFileName},
      {"ABCDEFGHIJ.DAT", "", Failure::BadFileName},  // the inserted "." makes it two
      {"..", "", Failure::BadFileName},              // ".." at the root
      {"A\\..\\..", "", Failure::BadFileName},
      {"...", "", Failure::BadFileName},
      {"X*", "", Failure::BadFileName},
      {"X?Y", "", Failure::BadFileName},
      {"X=Y", "", Failure::BadFileName},
      {"X\"Y", "", Failure::BadFileName},
      {"X|Y", "", Failure::BadFileName},
      {"X[1]", "", Failure::BadFileName},
      {std::string("X\x01"), "", Failure::BadFileName},
      {std::string("X\x7f"), "", Failure::BadFileName},
      {std::string("CAF\xc9"), "", Failure::BadFileName},
      {"SMITH\\", "", Failure::BadFileName},  // no file name after the separator
      {"A//B", "", Failure::BadFileName},
      {"1:X", "", Failure::BadFileName},
      {"A:X", "", Failure::DeviceUnavailable},  // no drive letters here: no current directory there
      {"c:x", "", Failure::DeviceUnavailable},
      {"LPT1:", "", Failure::DeviceUnavailable},
      {"cons:anything", "", Failure::DeviceUnavailable},
      {"Pipe:", "", Failure::DeviceUnavailable},
  };
  for (const NameCase& c : cases) {
    NormalizeResult result = normalizeFileName(c.typed);
    EXPECT_EQ(result.failure, c.failure) << "typed: " << c.typed;
  }
}

// A relative name on a drive has no current directory on this host: that is found before
// anything else in the name is looked at. A name absolute on a drive goes on to the checks.
TEST(NormalizeFileName, TheMissingDriveComesBeforeTheNameChecks) {
  // "A:X+Y" and "A:\X+Y" hold the same refused character, and the separator after the colon alone
  // decides the answer. The first is relative to a drive and stops at DeviceUnavailable. The
  // second passes that step and fails on the "+". The two names with 141 X's show the same order
  // for the length check.
  const NameCase cases[] = {
      {"A:X", "", Failure::DeviceUnavailable},
      {"A:X+Y", "", Failure::DeviceUnavailable},
      {"A:..", "", Failure::DeviceUnavailable},
      {"A:J.R.SMITH", "", Failure::DeviceUnavailable},
      {"A:B:C", "", Failure::DeviceUnavailable},
      {"a:x*", "", Failure::DeviceUnavailable},
      {"A:" + std::string(141, 'X'), "", Failure::DeviceUnavailable},
      {"A:", "", Failure::DeviceUnavailable},
      {"1:X", "", Failure::BadFileName},
      {"1:X+Y", "", Failure::BadFileName},
      {"A:\\X+Y", "", Failure::BadFileName},
      {"A:\\" + std::string(141, 'X'), "", Failure::BadFileName},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(normalizeFileName(c.typed).failure, c.failure) << "typed: " << c.typed;
  }
}

// A component longer than eight characters without a dot gets one after the eighth, and the rest
// follows whole: "SMITHJOHNSON" becomes "SMITHJOH.NSON", with four letters after the dot. Blanks
// count as characters, so "SMITH JOHN" splits after "SMITH JO". The rule holds for directories as
// well as for the file name. An empty {} in the last column means that no failure is expected.
TEST(NormalizeFileName, UpperCasesAndSplitsLongComponents) {
  const NameCase cases[] = {
      {"smith", "C:\\SMITH", {}},
      {"Smith", "C:\\SMITH", {}},
      {"SMITH", "C:\\SMITH", {}},
      {"SMITHJOHNSON", "C:\\SMITHJOH.NSON", {}},
      {"SMITHJOHN", "C:\\SMITHJOH.N", {}},
      {"VOV90.DAT", "C:\\VOV90.DAT", {}},
      {"SMITH/JOHN", "C:\\SMITH\\JOHN", {}},
      {"smith\\john", "C:\\SMITH\\JOHN", {}},
      {"longdirname/x", "C:\\LONGDIRN.AME\\X", {}},
      {".\\X", "C:\\X", {}},
      {"A\\..\\B", "C:\\B", {}},
      {"SMITH JOHN", "C:\\SMITH JO.HN", {}},  // blanks are kept
      {" X ", "C:\\ X ", {}},
      {"LPT1", "C:\\LPT1", {}},              // without the colon it is a file
      {"\\TMP\\X", "C:\\TMP\\X", {}},
      {"a:\\x", "A:\\X", {}},
      {"\\", "C:\\", {}},
      {".A", "C:\\.A", {}},
      {"CASE7", "C:\\CASE7", {}},
  };
  for (const NameCase& c : cases) {
    NormalizeResult result = normalizeFileName(c.typed);
    EXPECT_EQ(result.failure, std::nullopt) << "typed: " << c.typed;
    EXPECT_EQ(result.name.path, c.path) << "typed: " << c.typed;
  }
}

// The drive is set only when one was typed. The path of a relative name is still shown with "C:\"
// in front, so code that looks for a file must use drive, absolute and components rather than take
// the path apart again.
TEST(NormalizeFileName, KeepsTheComponentsForTheHost) {
  NormalizeResult relative = normalizeFileName("smith/john");
  EXPECT_FALSE(relative.name.absolute);
  EXPECT_FALSE(relative.name.drive);
  EXPECT_EQ(relative.name.components, (std::vector<std::string>{"SMITH", "JOHN"}));

  NormalizeResult absolute = normalizeFileName("/tmp/x");
  EXPECT_TRUE(absolute.name.absolute);
  EXPECT_EQ(absolute.name.components, (std::vector<std::string>{"TMP", "X"}));

  NormalizeResult onDrive = normalizeFileName("b:\\x");
  EXPECT_EQ(onDrive.name.drive, 'B');
  EXPECT_TRUE(onDrive.name.absolute);
}

TEST(NormalizeFileName, CountsTheLimitOnTheNormalizedName) {
  std::string directories;
  for (int i = 0; i < 13; ++i) directories += "AAAAAAAA\\";  // "C:\" and these: 120 characters
  // The 13 directories of nine characters and "C:\" make 120, and "ABCDEFG.I" adds nine, so the
  // path of 129 characters is exactly PATH_LIMIT and still accepted. "ABCDEFGHI" would grow to
  // "ABCDEFGH.I" and reach 130.
  NormalizeResult atLimit = normalizeFileName(directories + "ABCDEFG.I");
  EXPECT_EQ(atLimit.failure, std::nullopt);
  EXPECT_EQ(atLimit.name.path.size(), PATH_LIMIT);
  // Nine characters typed, ten after the inserted ".": one over.
  EXPECT_EQ(normalizeFileName(directories + "ABCDEFGHI").failure, Failure::BadFileName);
  // Components taken out by ".." do not count.
  EXPECT_EQ(normalizeFileName("ZZZZZZZZ\\..\\" + directories + "ABCDEFG.I").failure, std::nullopt);
}

// ---- files on disk ----

class TextFileTest : public ::testing::Test {
 protected:
  // Members are built from top to bottom, so the temporary directory exists before the file system
  // is made, and the file system before the channel table that takes it. They go away in the
  // reverse order. A new member that needs one of these belongs below it.
  TempDir dir;
  platform::PosixFileSystem fileSystem;
  TextFiles files{fileSystem};

  /// Writes values to a file through channel 1 and closes it.
  void save(const std::string& name, const std::vector<float>& values) {
    files.openForOutput(name, 1);
    for (float v : values) files.writeNumberLine(1, v);
    // The close is what puts the output under its name. Before it, a reader of that name would
    // find the old contents or no file.
    files.closeAll();
  }
};

struct ReadCase {
  std::string contents;
  std::vector<float> items;  ///< every item the file gives, then the end of data
};

TEST_F(TextFileTest, ReadsItemsWhereverTheyStand) {
  using namespace std::string_literals;
  // A comma, a blank or a line end finishes an item, and blanks after it are taken together with
  // the comma or line end that follows, so "5 \r\n6" gives no extra 0. CR LF is one line end but
  // LF CR is two: in "3\n\r4" the CR ends an empty item, read as 0. Blanks with no line end after
  // them give no item at all. The literals are split after \0 and \x1a because a following digit
  // would become part of the escape, and the s suffix keeps the text behind a NUL.
  const ReadCase cases[] = {
      {"1,2,3\r\n", {1, 2, 3}},
      {"1 2 3\r\n", {1, 2, 3}},
      {"1\r\n\r\n2\r\n", {1, 0, 2}},        // an empty line is an item
      {"1\r\n   \r\n2\r\n", {1, 0, 2}},     // so is a line of blanks
      {"3\r\n4", {3, 4}},                  // no final line end
      {"4X\r\nX\r\n", {4, 0}},
      {"3\n4\n", {3, 4}},                  // LF alone ends an item too
      {"3\n\r4\r\n", {3, 0, 4}},           // LF, then a CR of its own
      {"5\r\r\n6", {5, 0, 6}},             // a CR alone is a line end
      {"1\0"s "2\r\n", {12}},              // NUL is dropped
      {"  7  ,8\r\n", {7, 8}},             // blanks after an item, then its comma
      {"5 \r\n6\r\n", {5, 6}},             // blanks before the line end
      {"1,\r\n", {1, 0}},                  // a comma, then an empty line
      {"1,,2\r\n", {1, 0, 2}},
      {"2.5\r\n-9999 \r\n1E2\r\n", {2.5f, -9999, 100}},
      {"", {}},
      {"    ", {}},
      {"1\r\n\x1a" "2\r\n", {1}},          // nothing after Ctrl-Z is read
  };
  for (const ReadCase& c : cases) {
    writeFile("IN", c.contents);
    files.openForInput("IN", 1);
    for (float expected : c.items) {
      // The value is kept in an optional because a failed read assigns nothing. The ASSERT below
      // ends the test in that case, before the empty optional is dereferenced.
      std::optional<float> got;
      std::optional<Failure> failure = failureOf([&] { got = files.readNumberItem(1); });
      ASSERT_EQ(failure, std::nullopt) << "contents: " << ::testing::PrintToString(c.contents);
      EXPECT_EQ(*got, expected) << "contents: " << ::testing::PrintToString(c.contents);
    }
    // One read more than the listed items must fail, which catches a reader that makes an extra 0
    // out of the final line end.
    EXPECT_EQ(failureOf([&] { files.readNumberItem(1); }), Failure::InputPastEndOfFile)
        << "contents: " << ::testing::PrintToString(c.contents);
    // Channel 1 must be free again for the next case, since opening a channel in use fails with
    // FileAlreadyOpen.
    files.closeAll();
  }
}

TEST_F(TextFileTest, AnItemComesWithItsOwnTextAndWhetherItIsPlain) {
  using namespace std::string_literals;
  struct Case {
    std::string contents;
    float value;
    std::string text;  ///< at most 8 bytes kept
    std::size_t length, consumed;
    bool plain;
  };
  // length counts the item's own bytes, and consumed adds the blanks around it and its separator.
  // For " 2.5 \r\n" the length is 3, and consumed is 1 + 3 + 1 + 2 = 7. The limit of 8 cuts the
  // text but neither the length nor the value: the twelve digits keep "12345678" as text and still
  // convert in full. A tab is kept in the text, unlike a leading blank, and makes the item not
  // plain.
  const Case cases[] = {
      {" 2.5 \r\n", 2.5f, "2.5", 3, 7, true},
      {"-9999\r\n", -9999, "-9999", 5, 7, true},
      {"3X,", 3, "3X", 2, 3, false},
      {"\r\n", 0, "", 0, 2, false},
      {"1\0"s "2\n", 12, "1\0"s "2", 3, 4, false},   // a NUL stands in the text, not in the number
      {"\t4\r\n", 4, "\t4", 2, 4, false},
      {"123456789012\r\n", 123456789012.0f, "12345678", 12, 14, true},
  };
  for (const Case& c : cases) {
    writeFile("IN", c.contents);
    files.openForInput("IN", 1);
    const NumberItem item = files.readNumberItem(1, 8);
    const std::string shown = ::testing::PrintToString(c.contents);
    EXPECT_EQ(item.value, c.value) << shown;
    EXPECT_EQ(item.text, c.text) << shown;
    EXPECT_EQ(item.length, c.length) << shown;
    EXPECT_EQ(item.consumed, c.consumed) << shown;
    EXPECT_EQ(item.plain, c.plain) << shown;
    files.closeAll();
  }
}

// The first 50 lines take 191 bytes, so the Ctrl-Z and the items behind it come in with the same
// 512-byte block. The second failing read shows that the reader does not step over the mark to the
// 51 already in its buffer. Meeting the end leaves the channel open, with atEnd set.
TEST_F(TextFileTest, EndOfDataAtCtrlZStaysMet) {
  std::string contents;
  for (int i = 1; i <= 50; ++i) contents += std::to_string(i) + "\r\n";
  contents += "\x1a";
  for (int i = 51; i <= 90; ++i) contents += std::to_string(i) + "\r\n";
  writeFile("CTRLZ", contents);
  files.openForInput("CTRLZ", 1);
  for (int i = 1; i <= 50; ++i) ASSERT_EQ(files.readNumberItem(1), static_cast<float>(i));
  EXPECT_EQ(failureOf([&] { files.readNumberItem(1); }), Failure::InputPastEndOfFile);
  EXPECT_EQ(failureOf([&] { files.readNumberItem(1); }), Failure::InputPastEndOfFile);
  ASSERT_NE(files.file(1), nullptr);
  EXPECT_TRUE(files.file(1)->atEnd);
}

TEST_F(TextFileTest, ReadsAcrossBlocks) {
  // Items that straddle the 512-byte block boundary, and a CR LF split by it.
  std::string contents(509, ' ');
  // Offsets 509 to 511 hold "12" and the CR, and the LF is the first byte of the next block. The
  // reader has to fetch that block to see that the two belong together. Otherwise the LF would
  // count as an empty item, and 0 would come before 34.
  contents += "12\r\n34\r\n";
  writeFile("BLOCKS", contents);
  files.openForInput("BLOCKS", 1);
  EXPECT_EQ(files.readNumberItem(1), 12.0f);
  EXPECT_EQ(files.readNumberItem(1), 34.0f);
  EXPECT_EQ(failureOf([&] { files.readNumberItem(1); }), Failure::InputPastEndOfFile);
}

TEST_F(TextFileTest, ConversionFailuresEndTheRead) {
  writeFile("BIG", "1E39\r\n");
  files.openForInput("BIG", 1);
  // 1E39 is beyond the largest float, about 3.4E38, and is reported rather than turned into
  // infinity. Abandoning the files then frees channel 1 for the second case.
  EXPECT_EQ(failureOf([&] { files.readNumberItem(1); }), Failure::Overflow);
  files.abandonAll();
  writeFile("MARK", "1.5%\r\n");
  files.openForInput("MARK", 1);
  EXPECT_EQ(failureOf([&] { files.readNumberItem(1); }), Failure::TypeMismatch);
}

TEST_F(TextFileTest, WritesNumberTextAndCrLfPerValue) {
  save("OUT", {3, 0, 2.5f, -9999});
  // A number that is not negative has a blank where the minus sign would stand, and each number is
  // followed by a blank. So 3 takes 5 bytes with its CR LF and -9999 takes 8. The size limits in
  // the replacement tests rest on these counts.
  EXPECT_EQ(readFile("OUT"), " 3 \r\n 0 \r\n 2.5 \r\n-9999 \r\n");
}

TEST_F(TextFileTest, NinetyValuesComeBackAsWritten) {
  std::vector<float> values;
  for (int i = 1; i <= 90; ++i) {
    // Thirty values of -9999 give 240 bytes, and the other sixty at least 300, which is enough to
    // fill the buffer once. The fractions that occur, 0.5 and 3.5, are exact in binary, so the
    // values can be compared for equality after the trip through text.
    if (i % 3 == 0) values.push_back(-9999);
    else if (i % 3 == 1) values.push_back(0.5f * static_cast<float>(i % 9));  // halves and wholes
    else if (i % 7 == 0) values.push_back(7);
    else values.push_back(static_cast<float>(i % 5));
  }
  save("RT", values);
  EXPECT_GT(readFile("RT").size(), FILE_BUFFER_SIZE);  // the buffer was written out more than once
  files.openForInput("rt", 1);
  for (int i = 0; i < 90; ++i) EXPECT_EQ(files.readNumberItem(1), values[i]) << "item " << i + 1;
  EXPECT_EQ(failureOf([&] { files.readNumberItem(1); }), Failure::InputPastEndOfFile);
  files.closeAll();
}

TEST_F(TextFileTest, LoadsTheFirstNinetyOfNinetyFive) {
  std::string contents;
  for (int i = 1; i <= 95; ++i) contents += " " + std::to_string(i % 5) + " \r\n";
  writeFile("N95", contents);
  files.openForInput("N95", 1);
  for (int i = 1; i <= 90; ++i) ASSERT_EQ(files.readNumberItem(1), static_cast<float>(i % 5));
  // Five items are still unread. Closing in the middle of the data is no failure, and the
  // channel's entry is gone afterwards.
  files.closeAll();
  EXPECT_EQ(files.file(1), nullptr);
}

TEST_F(TextFileTest, LoadOfEightyNineFailsAtTheNinetieth) {
  std::string contents;
  for (int i = 1; i <= 89; ++i) contents += " 1 \r\n";
  writeFile("N89", contents);
  files.openForInput("N89", 1);
  for (int i = 1; i <= 89; ++i) ASSERT_EQ(files.readNumberItem(1), 1.0f);
  // The CR LF after the 89th value belongs to that value, so no empty 90th item follows it.
  EXPECT_EQ(failureOf([&] { files.readNumberItem(1); }), Failure::InputPastEndOfFile);
}

TEST_F(TextFileTest, FindsFilesMadeInLowerCase) {
  std::filesystem::create_directory("sub");
  writeFile("sub/smith", "4\r\n");
  writeFile("smithjoh.nson", "2\r\n");
  // The normalized name is upper case while the host tells cases apart, so both the directory and
  // the file have to be matched without regard to case. "SmithJohnson" is normalized first and
  // then finds "smithjoh.nson".
  files.openForInput("SUB/SMITH", 1);
  EXPECT_EQ(files.readNumberItem(1), 4.0f);
  files.closeAll();
  files.openForInput("SmithJohnson", 1);
  EXPECT_EQ(files.readNumberItem(1), 2.0f);
  files.closeAll();
  // A save under the typed name replaces the lower-case file instead of adding one.
  save("Sub/Smith", {1});
  EXPECT_EQ(readFile("sub/smith"), " 1 \r\n");
  EXPECT_EQ(listDirectory("sub"), (std::vector<std::string>{"smith"}));
}

TEST_F(TextFileTest, CreatesFilesUnderTheNormalizedName) {
  save("smithjohnson", {1});
  save("case7", {2});
  EXPECT_EQ(listDirectory(), (std::vector<std::string>{"CASE7", "SMITHJOH.NSON"}));
}

TEST_F(TextFileTest, WorksUnderADeepCurrentDirectory) {
  std::string deep = dir.path();
  // Twenty components of 29 characters add 580 to the path, far over PATH_LIMIT. The limit applies
  // to the normalized name, here "C:\VOV90.DAT", and not to the host directory it is resolved in.
  // The fixture's file system was made before the change of directory, so the test builds its own.
  for (int i = 0; i < 20; ++i) deep += "/a-rather-long-directory-name";
  std::filesystem::create_directories(deep);
  std::filesystem::current_path(deep);
  platform::PosixFileSystem deepFiles;  // its working directory is the deep one
  TextFiles deepTable{deepFiles};
  deepTable.openForOutput("VOV90.DAT", 1);
  deepTable.writeNumberLine(1, 3);
  deepTable.closeAll();
  EXPECT_EQ(readFile("VOV90.DAT"), " 3 \r\n");
}

TEST_F(TextFileTest, ChannelsAreCheckedBeforeUse) {
  writeFile("IN", "1\r\n");
  EXPECT_EQ(failureOf([&] { files.openForInput("IN", 0); }), Failure::BadFileNameOrNumber);
  EXPECT_EQ(failureOf([&] { files.openForInput("IN", 256); }), Failure::BadFileNameOrNumber);
  // Channel 1 is in range but not open, and that gives the same failure as the numbers 0 and 256.
  EXPECT_EQ(failureOf([&] { files.writeNumberLine(1, 3); }), Failure::BadFileNameOrNumber);
  EXPECT_EQ(failureOf([&] { files.readNumberItem(1); }), Failure::BadFileNameOrNumber);

  files.openForInput("IN", 1);
  EXPECT_EQ(failureOf([&] { files.openForInput("IN", 1); }), Failure::FileAlreadyOpen);
  EXPECT_EQ(failureOf([&] { files.openForOutput("OTHER", 1); }), Failure::FileAlreadyOpen);
  EXPECT_EQ(failureOf([&] { files.writeNumberLine(1, 3); }), Failure::BadFileMode);
  // The same path may be read on two channels, but not written while open.
  EXPECT_EQ(failureOf([&] { files.openForInput("in", 2); }), std::nullopt);
  // The names are compared after normalizing, so "In" is the file that channels 1 and 2 are
  // reading. A check on the typed text would miss it.
  EXPECT_EQ(failureOf([&] { files.openForOutput("In", 3); }), Failure::FileAlreadyOpen);
  files.closeAll();

  files.openForOutput("OUT", 255);
  // The two wrong directions are not reported alike: reading from an output channel is
  // InputPastEndOfFile, while writing to an input channel is BadFileMode. This also shows that 255
  // is a valid channel.
  EXPECT_EQ(failureOf([&] { files.readNumberItem(255); }), Failure::InputPastEndOfFile);
  EXPECT_EQ(failureOf([&] { files.openForOutput("out", 4); }), Failure::FileAlreadyOpen);
  files.closeAll();
}

TEST_F(TextFileTest, NamesThatReachNoFile) {
  std::filesystem::create_directory("SUBDIR");
  writeFile("PLAIN", "1\r\n");
  struct Case {
    std::string name;
    std::optional<Failure> output, input;
  };
  // "A:\X" is absolute, so it passes the check for a current directory on the drive and fails only
  // when the file is looked for, with a different failure for each mode. "MISSING" may be opened
  // for output because a save creates it.
  const Case cases[] = {
      {"", Failure::BadFileNameOrNumber, Failure::BadFileNameOrNumber},
      {"J.R.SMITH", Failure::BadFileName, Failure::BadFileName},
      {"MISSING", std::nullopt, Failure::FileNotFound},
      {"SMITH/JOHN", Failure::PathNotFound, Failure::PathNotFound},
      {"PLAIN/JOHN", Failure::PathNotFound, Failure::PathNotFound},  // a file where a directory should be
      {"SUBDIR", Failure::PathFileAccessError, Failure::PathFileAccessError},
      {".", Failure::PathFileAccessError, Failure::PathFileAccessError},
      {"A:X", Failure::DeviceUnavailable, Failure::DeviceUnavailable},
      {"A:\\X", Failure::TooManyFiles, Failure::FileNotFound},
      {"COM1:", Failure::DeviceUnavailable, Failure::DeviceUnavailable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureOf([&] { files.openForOutput(c.name, 1); }), c.output) << "output: " << c.name;
    // Dropping the output matters for "MISSING": a close would create the file, and the open for
    // input after it would then succeed. The listing at the end confirms that no case left
    // anything behind.
    files.abandonAll();
    EXPECT_EQ(failureOf([&] { files.openForInput(c.name, 1); }), c.input) << "input: " << c.name;
    files.abandonAll();
  }
  EXPECT_EQ(listDirectory(), (std::vector<std::string>{"PLAIN", "SUBDIR"}));
}

// A signal that asks the program to stop, recorded while an item of several blocks is read,
// ends the read at the next block: the file is closed and the stop goes on to the ending.
TEST(TextFileStop, AReadEndsAtTheNextBlockOnceASignalAsksToStop) {
  TempDir dir;
  // A lambda without captures can reach a local variable only if it is static.
  static int blocks = 0;  // the signal comes once the first block was read
  platform::PosixFileSystem fileSystem{platform::PosixFileOptions{true, [] { return blocks++ == 0 ? 0 : SIGTERM; }}};
  TextFiles files{fileSystem};
  // The digits have no separator, so a single item spans all three blocks and the read has to ask
  // for more. The first check returns 0 and lets a block in. The second returns SIGTERM, so the
  // count stops at 2.
  writeFile("LONG", std::string(3 * FILE_BUFFER_SIZE, '3'));
  files.openForInput("LONG", 1);
  std::optional<int> stopped;
  try {
    files.readNumberItem(1);
  } catch (const TerminationRequest& request) {
    stopped = request.signal;
  }
  EXPECT_EQ(stopped, SIGTERM);
  EXPECT_EQ(blocks, 2);
  EXPECT_EQ(files.file(1), nullptr);
}

TEST_F(TextFileTest, LockHeldByAnotherProgramIsAConflict) {
  writeFile("LOCKED", "1\r\n");
  int fd = ::open("LOCKED", O_RDONLY);
  ASSERT_GE(fd, 0);
  // flock ties the lock to this one open of the file, so a second open in the same process meets
  // it just as another program would. LOCK_NB makes the call fail instead of waiting. Both refused
  // opens use channel 1, which shows that a refusal leaves the channel free.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(failureOf([&] { files.openForInput("LOCKED", 1); }), Failure::PermissionDenied);
  EXPECT_EQ(failureOf([&] { files.openForOutput("LOCKED", 1); }), Failure::PermissionDenied);
  ::close(fd);
  EXPECT_EQ(failureOf([&] { files.openForInput("LOCKED", 1); }), std::nullopt);
}

// ---- replacing a file ----

/// Runs each replacement test with O_TMPFILE and with a named temporary file.
class ReplacementTest : public ::testing::TestWithParam<bool> {
 protected:
  TempDir dir;
  platform::PosixFileSystem fileSystem{platform::PosixFileOptions{GetParam()}};
  TextFiles files{fileSystem};
};

TEST_P(ReplacementTest, OpenAndCloseWithoutWritingLeavesTheFileEmpty) {
  writeFile("OLD", std::string(1000, 'x'));
  // Opening for output and closing is already a save: with nothing written, the 1000 old bytes
  // give way to an empty file.
  files.openForOutput("OLD", 1);
  files.closeAll();
  EXPECT_EQ(readFile("OLD"), "");
  EXPECT_EQ(listDirectory(), (std::vector<std::string>{"OLD"}));
}

TEST_P(ReplacementTest, OnlyTheSaveCommitsTheNewContents) {
  writeFile("OLD", std::string(1000, 'x'));
  ::chmod("OLD", 0640);
  files.openForOutput("OLD", 1);
  // These 90 lines make 720 bytes, more than one 512-byte buffer. Part of the output has left
  // memory before OLD is read, so it must have gone to some other file.
  for (int i = 0; i < 90; ++i) files.writeNumberLine(1, -9999);
  EXPECT_EQ(readFile("OLD"), std::string(1000, 'x'));  // nothing replaced before the save
  files.closeAll();
  std::string expected;
  for (int i = 0; i < 90; ++i) expected += "-9999 \r\n";
  EXPECT_EQ(readFile("OLD"), expected);
  EXPECT_EQ(listDirectory(), (std::vector<std::string>{"OLD"}));
  struct stat st;
  ASSERT_EQ(::stat("OLD", &st), 0);
  // The new contents come from a newly made file, so the old permission bits have to be carried
  // over. The mask removes the file type, which st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Root saving over a file of another user leaves it that user's, with its group and its bits,
// so that its owner can still read it.
TEST_P(ReplacementTest, AReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may save over a file of another user and keep it theirs";
  writeFile("THEIRS", "old\r\n");
  ASSERT_EQ(::chown("THEIRS", 65534, 65534), 0);
  // With these bits nobody but the owner and root can read the file. If the replacement came out
  // as root's, the user it belonged to would be locked out.
  ASSERT_EQ(::chmod("THEIRS", 0600), 0);
  files.openForOutput("THEIRS", 1);
  files.writeNumberLine(1, 4);
  files.closeAll();
  EXPECT_EQ(readFile("THEIRS"), " 4 \r\n");
  struct stat st;
  ASSERT_EQ(::stat("THEIRS", &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_P(ReplacementTest, AbandonedOutputLeavesTheOldFileAndNoStray) {
  writeFile("OLD", "old\r\n");
  files.openForOutput("OLD", 1);
  // 200 lines of 5 bytes fill the buffer at least once, so there is data on disk to get rid of.
  // NEW is opened without a write and must not appear in the directory either.
  for (int i = 0; i < 200; ++i) files.writeNumberLine(1, 1);  // some of it written out already
  files.openForOutput("NEW", 2);
  files.abandonAll();
  EXPECT_EQ(readFile("OLD"), "old\r\n");
  EXPECT_EQ(listDirectory(), (std::vector<std::string>{"OLD"}));
  EXPECT_EQ(files.file(1), nullptr);
}

TEST_P(ReplacementTest, AFileSizeLimitIsDiskFullAndKeepsTheOldFile) {
  writeFile("OLD", "old\r\n");
  const bool useTmpFile = GetParam();
  int status = testing_support::runInChild([useTmpFile] {
    platform::PosixFileSystem childFiles{platform::PosixFileOptions{useTmpFile}};
    TextFiles childTable{childFiles};
    // The limit holds for the whole process, and without privilege the hard limit cannot be raised
    // again, so it is set in a child. The 720 bytes do not fit the buffer, so the first write-out
    // comes while lines are still being written, and it already exceeds 100 bytes.
    rlimit limit{100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    return childStatusOf([&] {
      childTable.openForOutput("OLD", 1);
      for (int i = 0; i < 90; ++i) childTable.writeNumberLine(1, -9999);
      childTable.closeAll();
    });
  });
  EXPECT_EQ(status, childStatus(Failure::DiskFull));
  EXPECT_EQ(readFile("OLD"), "old\r\n");
  EXPECT_EQ(listDirectory(), (std::vector<std::string>{"OLD"}));
}

TEST_P(ReplacementTest, ADiskFullAtTheLastWriteOutKeepsTheOldFile) {
  // 90 values of 5 bytes: 450 bytes, all written out by the save itself.
  writeFile("OLD", "old\r\n");
  const bool useTmpFile = GetParam();
  int status = testing_support::runInChild([useTmpFile] {
    platform::PosixFileSystem childFiles{platform::PosixFileOptions{useTmpFile}};
    TextFiles childTable{childFiles};
    rlimit limit{300, 300};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    // The open and the writes stand outside childStatusOf so that the expected status can come
    // from closeAll alone. The 450 bytes stay in the buffer until then and exceed the limit of 300
    // when they are written out.
    childTable.openForOutput("OLD", 1);
    for (int i = 0; i < 90; ++i) childTable.writeNumberLine(1, 3);
    return childStatusOf([&] { childTable.closeAll(); });
  });
  EXPECT_EQ(status, childStatus(Failure::DiskFull));
  EXPECT_EQ(readFile("OLD"), "old\r\n");
  EXPECT_EQ(listDirectory(), (std::vector<std::string>{"OLD"}));
}

// Each test runs once with false and once with true. The function names the two runs, which would
// otherwise appear as 0 and 1.
INSTANTIATE_TEST_SUITE_P(TmpFileAndNamedTemporary, ReplacementTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? std::string("TmpFile") : std::string("NamedTemporary");
                         });

// ---- permissions ----
// Root passes by permission bits, so these run the program's side as the user nobody.

TEST_F(TextFileTest, AReadOnlyFileIsRefused) {
  writeFile("RO", "old\r\n");
  ::chmod("RO", 0444);
  writeFile("SECRET", "1\r\n");
  ::chmod("SECRET", 0200);
  // Run as root, the test would own these files, and the child would be judged by the bits for
  // others. Giving them away makes the child their owner, so mode 0200 denies it reading as the
  // owner. Without root the child already owns them.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown("RO", 65534, 65534), 0);
    ASSERT_EQ(::chown("SECRET", 65534, 65534), 0);
  }
  int output = testing_support::runInChild([] {
    if (!testing_support::becomeUnprivileged()) return 100;
    platform::PosixFileSystem childFiles;
    TextFiles childTable{childFiles};
    // Renaming over a file asks for write permission on the directory, not on the file. The
    // refusal therefore depends on the old file's own permission being looked at when it is opened
    // for output.
    return childStatusOf([&] { childTable.openForOutput("RO", 1); });
  });
  EXPECT_EQ(output, childStatus(Failure::PathFileAccessError));
  int input = testing_support::runInChild([] {
    if (!testing_support::becomeUnprivileged()) return 100;
    platform::PosixFileSystem childFiles;
    TextFiles childTable{childFiles};
    return childStatusOf([&] { childTable.openForInput("SECRET", 1); });
  });
  EXPECT_EQ(input, childStatus(Failure::PathFileAccessError));
  EXPECT_EQ(readFile("RO"), "old\r\n");
}

TEST_F(TextFileTest, AReadOnlyDirectoryRefusesTheCreation) {
  // The directory allows searching but no new entries, and OLD inside it is writable by everyone.
  // What stops the second child is thus the directory alone.
  std::filesystem::create_directory("LOCKED");
  ::chmod("LOCKED", 0555);
  writeFile("LOCKED/OLD", "old\r\n");
  ::chmod("LOCKED/OLD", 0666);
  int status = testing_support::runInChild([] {
    if (!testing_support::becomeUnprivileged()) return 100;
    platform::PosixFileSystem childFiles;
    TextFiles childTable{childFiles};
    return childStatusOf([&] { childTable.openForOutput("LOCKED/NEW", 1); });
  });
  EXPECT_EQ(status, childStatus(Failure::PathFileAccessError));
  // An existing file there cannot be replaced either: the new one has nowhere to go.
  int replace = testing_support::runInChild([] {
    if (!testing_support::becomeUnprivileged()) return 100;
    platform::PosixFileSystem childFiles;
    TextFiles childTable{childFiles};
    return childStatusOf([&] { childTable.openForOutput("LOCKED/OLD", 1); });
  });
  EXPECT_EQ(replace, childStatus(Failure::PathFileAccessError));
  EXPECT_EQ(listDirectory("LOCKED"), (std::vector<std::string>{"OLD"}));
}

TEST_F(TextFileTest, AnUnsearchableDirectoryIsAnAccessError) {
  // With mode 0 the directory cannot be searched, so whether X exists cannot be found out, and the
  // result is an access error rather than PathNotFound. The bits are put back afterwards so that
  // an ordinary user can still empty the directory.
  std::filesystem::create_directory("HIDDEN");
  writeFile("HIDDEN/X", "1\r\n");
  ::chmod("HIDDEN", 0);
  int status = testing_support::runInChild([] {
    if (!testing_support::becomeUnprivileged()) return 100;
    platform::PosixFileSystem childFiles;
    TextFiles childTable{childFiles};
    return childStatusOf([&] { childTable.openForInput("HIDDEN/X", 1); });
  });
  ::chmod("HIDDEN", 0755);
  EXPECT_EQ(status, childStatus(Failure::PathFileAccessError));
}

TEST_F(TextFileTest, AReadOnlyFileSystemIsPermissionDenied) {
  writeFile("OLD", "1\r\n");
  // This status means that the setup was not possible, and the parent turns it into a skip. It
  // must differ from the codes that the child's checks return.
  constexpr int NO_MOUNT = 120;
  const std::string here = dir.path();
  // The order of the setup matters. The new mount namespace is made private first, so that nothing
  // reaches the parent's mounts. The directory is then bound onto itself, which gives a mount of
  // its own that can be remounted read-only. The final chdir is needed because the working
  // directory would otherwise still refer to the writable mount underneath.
  int status = testing_support::runInChild([&here] {
    // A read-only view of this directory, private to the child.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(here.c_str(), here.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, here.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0 ||
        ::chdir(here.c_str()) != 0)
      return NO_MOUNT;
    platform::PosixFileSystem childFiles;
    TextFiles childTable{childFiles};
    if (childStatusOf([&] { childTable.openForOutput("OLD", 1); }) != childStatus(Failure::PermissionDenied)) return 1;
    if (childStatusOf([&] { childTable.openForOutput("NEW", 1); }) != childStatus(Failure::PermissionDenied)) return 2;
    // Reading is still allowed.
    return childStatusOf([&] {
      childTable.openForInput("OLD", 1);
      // A failed expectation inside the child would not reach the parent's results, so a wrong
      // value is raised as a failure and travels in the exit status.
      if (childTable.readNumberItem(1) != 1.0f) failProgram(Failure::DeviceIoError);
    });
  });
  if (status == NO_MOUNT) GTEST_SKIP() << "no private mount namespace for a read-only bind mount";
  EXPECT_EQ(status, CHILD_OK);
}

}  // namespace
}  // namespace textio
