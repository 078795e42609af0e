/*
 * Checks how readSubjects turns a list of sources (response files, tables, directories, standard
 * input) into one stream of subjects and messages, and how Diagnostics derives the exit status.
 * The tests write small files into a TempDir and run them through readAll, which records subjects
 * and messages in one list, so that their order relative to each other is checked too.
 */
#include "batch/read/sources.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor_files.h"
#include "platform/files_posix.h"
#include "support/temp_dir.h"

namespace batch {
namespace {

using testing_support::TempDir;
using testing_support::writeFile;

// Blanks around the value and CR LF line ends are part of the input, so reading has to cope with
// both.
std::string sheetText(const std::string& value) {
  std::string text;
  for (int item = 1; item <= 90; ++item) text += " " + value + " \r\n";
  return text;
}

std::string tableText(const std::vector<std::string>& rows) {
  std::string text = "id";
  for (int item = 1; item <= 90; ++item) text += ",q" + std::to_string(item);
  text += "\r\n";
  for (const std::string& row : rows) text += row + "\r\n";
  return text;
}

// Starts with a comma, to be appended directly to a subject's id.
std::string answers(const std::string& value) {
  std::string text;
  for (int item = 1; item <= 90; ++item) text += "," + value;
  return text;
}

/// The stream's subjects as "name source sheet[1]" and its messages, in the order they came.
struct StreamRun {
  // Messages start with "! ", which tells them from subjects.
  std::vector<std::string> events;
  int status = 0;
};

StreamRun readAll(const std::vector<Source>& sources, const std::string& standardInput,
            const std::function<bool(std::size_t)>& stopAfter = [](std::size_t) { return false; }) {
  // A pipe plays standard input. All of it is written before anything reads, so it must fit the
  // pipe's buffer (a sheet here is 450 bytes), and the write end is closed at once: otherwise the
  // reader would wait for more instead of seeing the end.
  int pipe[2];
  EXPECT_EQ(::pipe(pipe), 0);
  EXPECT_EQ(::write(pipe[1], standardInput.data(), standardInput.size()), static_cast<ssize_t>(standardInput.size()));
  ::close(pipe[1]);
  platform::PosixFileSystem host;
  platform::DescriptorReader input(pipe[0]);
  StreamRun run;
  Diagnostics diagnostics([&](std::string_view line) { run.events.push_back("! " + std::string(line)); });
  std::vector<Input> inputs;
  for (const Source& source : sources) inputs.push_back(resolveInput(source));
  std::size_t subjects = 0;
  // The stop check sees the number of subjects handed on so far, as the callback below raises it
  // before the next check.
  readSubjects(inputs, StreamSettings{}, RunFiles{host, input}, diagnostics, [&] { return stopAfter(subjects); },
               [&](Subject& subject) {
                 ++subjects;
                 // Reported before the subject is recorded, so a subject's warnings stand ahead of
                 // it in the events.
                 reportWarnings(subject, diagnostics);
                 run.events.push_back(subject.name + " " + subject.source + " " + std::to_string(subject.sheet[1]));
               });
  ::close(pipe[0]);
  run.status = diagnostics.exitStatus();
  return run;
}

TEST(ReadSubjects, GivesEverySourcesSubjectsInOrderAndReportsWhatCannotBeRead) {
  TempDir dir;
  ::mkdir("visits", 0755);
  // Written before A, to show that the subjects come in name order and not in order of creation.
  writeFile("visits/B", sheetText("2"));
  writeFile("visits/A", sheetText("1"));
  writeFile("visits/.hidden", sheetText("4"));
  writeFile("visits/SHORT", "1\r\n2\r\n");
  writeFile("SINGLE", sheetText("3X"));
  writeFile("t.csv", tableText({"R1" + answers("1"), "R2,x" + answers("2").substr(2), "", "R3" + answers("0")}));
  writeFile("words", "id,age,sex\r\nR1,34,F\r\n");
  // t.csv named as an operand is read by its header as the table it is; words is refused.
  const StreamRun run = readAll({{false, "SINGLE"}, {true, "t.csv"}, {false, "visits"}, {false, "missing"}, {false, "-"},
                                 {false, "t.csv"}, {false, "words"}},
                                sheetText("4"));
  // A source or row that fails leaves those after it to be read. The same kind of flaw weighs
  // differently by source: "3X" in a response file is read as 3 with a warning, while "x" in a
  // table costs the subject its scoring.
  const std::vector<std::string> expected = {
      "! SINGLE: warning: item 1: \"3X\" is not a plain number; read as 3, as LOAD reads it",
      "SINGLE SINGLE 3.000000",
      "R1 t.csv:2 1.000000",
      "! t.csv:3: subject R2: item 1: \"x\" is not a number; not scored",
      "R3 t.csv:5 0.000000",
      "A visits/A 1.000000",
      "B visits/B 2.000000",
      "! visits/SHORT: Input past end of file: the file ends after 2 of 90 items",
      "! visits: warning: 1 file whose name begins with \".\" left out (.hidden); to score one, name it: scl90-score "
      "visits/.hidden",
      "! missing: File not found",
      "- - 4.000000",
      "R1 t.csv:2 1.000000",
      "! t.csv:3: subject R2: item 1: \"x\" is not a number; not scored",
      "R3 t.csv:5 0.000000",
      "! words: looks like a table whose header names no item columns (separator ','; the names seen: \"id\", \"age\", "
      "\"sex\"), neither a response file nor a table that scl90-score reads; a table's item columns are named by one "
      "prefix and the numbers 1 to 90 (q1 ... q90); name them so and give the table as it is, or as --csv FILE",
  };
  // Only the first item's warning is looked at: every item of SINGLE has one.
  std::vector<std::string> events;
  for (const std::string& event : run.events)
    if (event.find("warning: item") == std::string::npos || event.find("item 1:") != std::string::npos)
      events.push_back(event);
  EXPECT_EQ(events, expected);
  // One failure is enough for this status, although most sources gave subjects.
  EXPECT_EQ(run.status, program::EXIT_FAILED);
}

TEST(ReadSubjects, ReadsNothingMoreOnceStopped) {
  TempDir dir;
  ::mkdir("visits", 0755);
  for (const char* name : {"A", "B", "C"}) writeFile(std::string("visits/") + name, sheetText("1"));
  writeFile("t.csv", tableText({"R1" + answers("1")}));
  // Stops after B: neither C, in the same directory, nor the table after it may show up. Stopping
  // is no error, so the status stays EXIT_OK.
  const StreamRun run = readAll({{false, "visits"}, {true, "t.csv"}}, "", [](std::size_t subjects) { return subjects >= 2; });
  EXPECT_EQ(run.events, (std::vector<std::string>{"A visits/A 1.000000", "B visits/B 1.000000"}));
  EXPECT_EQ(run.status, program::EXIT_OK);
}

TEST(Diagnostics, TheExitStatusIsTheHighestOfTheErrorsAndTheCommandsOwn) {
  struct Case {
    const char* name;
    std::vector<int> errors;
    int result;
    int status;
  };
  const Case cases[] = {
      {"nothing wrong", {}, program::EXIT_OK, program::EXIT_OK},
      {"the command's own result", {}, program::EXIT_FAILED, program::EXIT_FAILED},
      {"a subject failed", {program::EXIT_FAILED}, program::EXIT_OK, program::EXIT_FAILED},
      {"a usage error among failures", {program::EXIT_FAILED, program::EXIT_USAGE, program::EXIT_FAILED}, program::EXIT_OK, program::EXIT_USAGE},
      {"a read error of verify", {program::EXIT_FAILED}, program::EXIT_USAGE, program::EXIT_USAGE},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    Diagnostics diagnostics([&](std::string_view line) { lines.emplace_back(line); });
    // Each error is written as source, line and message, and its status is kept for exitStatus. In
    // the usage error case a plain failure follows the usage error and must not lower the result.
    for (int status : c.errors) diagnostics.fail({"t.csv", 3, "bad", status});
    EXPECT_EQ(diagnostics.exitStatus(c.result), c.status) << c.name;
    EXPECT_EQ(lines, std::vector<std::string>(c.errors.size(), "t.csv:3: bad")) << c.name;
  }
}

}  // namespace
}  // namespace batch
