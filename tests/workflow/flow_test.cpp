// Whole sets through the flow, on an in-memory screen and keyboard, with real
// files in a temporary directory and a recording spooler.

#include "workflow/flow.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files_posix.h"
#include "support/fake_spooler.h"
#include "support/screen_fixture.h"
#include "support/scripted_keys.h"
#include "support/temp_dir.h"
#include "textio/data_list.h"
#include "textio/endings.h"
#include "textio/line_input.h"
#include "textio/printer.h"
#include "textio/text_file.h"
#include "workflow/scale_key.h"

namespace workflow {
namespace {

using namespace testing_support;

struct FlowFixture {
  FlowFixture()
      : endings(screen.console, keys, textio::EndingConsole{}),
        files(fileSystem),
        printer(spooler),
        data(scaleKeyData()),
        input(screen.console, keys),
        layers{screen.console, input, printer, files, data, endings} {
    endings.registerResetAction([this] { files.abandonAll(); });
    endings.registerResetAction([this] { printer.releasePrinter(); });
    endings.registerResetAction([this] { data.rewind(); });
  }

  /// Passes the four instruction screens.
  FlowFixture& instructions() {
    for (int i = 0; i < 4; ++i) keys.line("");
    return *this;
  }
  /// Answers the report: item lists or not, printed or not, then another set or not.
  FlowFixture& reportAnswers(const char* full, const char* printed, const char* another) {
    keys.line(full).line(printed);
    for (int i = 0; i < 9; ++i) keys.line("");
    keys.line(another);
    return *this;
  }
  /// Runs the flow until it ends or the keys run out.
  void run() {
    try {
      runFlow(layers, runValues);
    } catch (const textio::FatalFailure& failure) {
      EXPECT_EQ(failure.failure, textio::Failure::InputPastEndOfFile) << "the flow failed early";
      ranDry = true;
    }
  }

  TempDir directory;
  ScreenFixture screen;
  ScriptedKeys keys;
  textio::Endings endings;
  platform::PosixFileSystem fileSystem;
  textio::TextFiles files;
  FakeSpooler spooler;
  textio::PrinterChannel printer;
  textio::DataList data;
  textio::LineInput input;
  Layers layers;
  Run runValues;
  bool ranDry = false;
};

TEST(Flow, NothingOfOneSetReachesTheNext) {
  FlowFixture f;
  f.instructions();
  f.keys.line("3").line("2").line("$").line("FIRST");
  f.reportAnswers("Y", "Y", "yes");
  f.instructions();
  f.keys.line("@").line("$").line("SECOND");
  f.reportAnswers("N", "N", "N");
  f.run();
  EXPECT_FALSE(f.ranDry);
  EXPECT_EQ(readFile("FIRST").substr(0, 10), " 3 \r\n 2 \r\n");
  // "@" in the second set keeps the item at 0, not at the first set's answer.
  EXPECT_EQ(readFile("SECOND").substr(0, 10), " 0 \r\n 0 \r\n");
  EXPECT_EQ(readFile("SECOND").size(), 90u * 5u);
  // Only the first set printed, and its job was handed over at the second set's start.
  ASSERT_EQ(f.spooler.jobs.size(), 1u);
  EXPECT_TRUE(f.spooler.jobs[0].finished);
  EXPECT_FALSE(f.runValues.state.printerOutput);
  EXPECT_FALSE(f.runValues.state.fullPrintout);
  EXPECT_EQ(f.runValues.state.patientCode, "SECOND");
}

TEST(Flow, ALoadScoredAtOnceIsNotSaved) {
  FlowFixture f;
  std::string sheet;
  for (int i = 1; i <= 90; ++i) sheet += i == 11 ? " 4 \r\n" : " 1 \r\n";
  writeFile("CASE8.DAT", sheet);
  f.instructions();
  f.keys.line("LOAD").line("y").line("case8.dat").line("no");
  f.reportAnswers("N", "N", "N");
  f.run();
  EXPECT_FALSE(f.ranDry);
  EXPECT_EQ(f.runValues.state.patientCode, "");
  EXPECT_EQ(f.runValues.state.loadedFileName, "case8.dat");
  EXPECT_EQ(f.runValues.results[6].total, 9.0f);  // HOSTILITY: 4 + five 1s
  EXPECT_EQ(listDirectory(), (std::vector<std::string>{"CASE8.DAT"}));
  EXPECT_NE(f.screen.sink.transcript.find("\nSUBJECT = case8.dat\n"), std::string::npos);
}

TEST(Flow, EntryRefusesWhatIsOutOfRangeOrEmptyAndStoresTheRest) {
  FlowFixture f;
  f.instructions();
  f.keys.line("4.0000001").line("").line("2.5").line("Inst").line("2abc").line("-9999").line("$").line("");
  f.reportAnswers("N", "N", "N");
  f.run();
  const ScoreSheet& sheet = f.runValues.sheet;
  EXPECT_EQ(sheet[1], 2.5f);
  EXPECT_EQ(sheet[2], 0.0f);
  EXPECT_EQ(sheet[3], 2.0f);
  EXPECT_EQ(sheet[4], 0.0f);  // -9999 typed is out of range; "#" is the null entry
  const std::string& transcript = f.screen.sink.transcript;
  EXPECT_NE(transcript.find("ITEM # 1 ? 4.0000001\n\nValue out of range.  Answer with a number between  0  and  4 .\n"
                            "ITEM # 1 ? \n\nUse the   #   symbol to indicate no answer.\nITEM # 1 ? 2.5\n"),
            std::string::npos)
      << transcript;
  EXPECT_TRUE(listDirectory() == std::vector<std::string>{"VOV90.DAT"});
}

TEST(Flow, CorrectionChangesOneSlotAndReturnsToTheSameItem) {
  FlowFixture f;
  f.instructions();
  f.keys.line("3").line("*").line("1").line("-9999").line("*").line("95").line("7").line("$").line("C");
  f.reportAnswers("N", "N", "N");
  f.run();
  EXPECT_EQ(f.runValues.sheet[1], NULL_SCORE);
  EXPECT_EQ(f.runValues.sheet[95], 7.0f);
  EXPECT_EQ(f.runValues.results[1].answeredCount, 11);  // item 1 is SOMATIZATION's first
  const std::string& transcript = f.screen.sink.transcript;
  EXPECT_NE(transcript.find("ITEM NUMBER 1    -  OLD VALUE: 3 \n    NEW VALUE? -9999\nAND FOR ITEM # 2 ? *\n"),
            std::string::npos)
      << transcript;
  // Slot 95 is never saved.
  EXPECT_EQ(readFile("C").size(), 8u + 89u * 5u);
}

}  // namespace
}  // namespace workflow
