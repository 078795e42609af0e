#include "platform/spooler.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/signals_posix.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The stand-in lp of tests/support, found from this file's own place.
const fs::path SUPPORT_DIR = fs::path(__FILE__).parent_path().parent_path() / "support";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/spooler-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    work = pattern;
    records = work / "printed";
    fs::create_directory(records);
    if (const char* path = std::getenv("PATH")) savedPath = path;
    if (const char* language = std::getenv("LC_ALL")) savedLanguage = language;
    ::setenv("LP_RECORD_DIR", records.c_str(), 1);
    usePath(SUPPORT_DIR.string() + ":" + savedPath.value_or("/usr/bin:/bin"));
  }

  void TearDown() override {
    if (savedPath) ::setenv("PATH", savedPath->c_str(), 1);
    ::unsetenv("LP_RECORD_DIR");
    ::unsetenv("LP_EXIT_STATUS");
    if (savedLanguage) ::setenv("LC_ALL", savedLanguage->c_str(), 1); else ::unsetenv("LC_ALL");
    fs::remove_all(work);
  }

  void usePath(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }

  // Puts an lp of the test's own first on the PATH.
  void useOwnLp(const std::string& script, fs::perms perms = fs::perms::owner_all) {
    const fs::path dir = work / "bin";
    fs::create_directories(dir);
    std::ofstream(dir / "lp") << "#!/bin/bash\n" << script << "\n";
    fs::permissions(dir / "lp", perms);
    usePath(dir.string() + ":" + savedPath.value_or("/usr/bin:/bin"));
  }

  // The recorded jobs' bytes, in the order they were started.
  std::vector<std::string> recordedJobs() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(records)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> jobs;
    for (const auto& file : files) jobs.push_back(readFile(file));
    return jobs;
  }

  fs::path work, records;
  std::optional<std::string> savedPath, savedLanguage;
  std::unique_ptr<Spooler> spooler = makePosixSpooler();
};

TEST_F(SpoolerTest, EachStartedJobIsOneRecordedJob) {
  JobStart first = spooler->startJob();
  ASSERT_EQ(first.status, SpoolStatus::Ok);
  EXPECT_EQ(spooler->writeJob(first.job, "SUBJECT = "), SpoolStatus::Ok);
  EXPECT_EQ(spooler->writeJob(first.job, "CASE7\r\n"), SpoolStatus::Ok);
  EXPECT_EQ(spooler->finishJob(first.job), SpoolStatus::Ok);

  JobStart second = spooler->startJob();
  ASSERT_EQ(second.status, SpoolStatus::Ok);
  EXPECT_EQ(spooler->writeJob(second.job, std::string("\0\x1b\xff", 3)), SpoolStatus::Ok);
  EXPECT_EQ(spooler->finishJob(second.job), SpoolStatus::Ok);

  EXPECT_EQ(recordedJobs(), (std::vector<std::string>{"SUBJECT = CASE7\r\n", std::string("\0\x1b\xff", 3)}));
}

TEST_F(SpoolerTest, JobBiggerThanAPipeGetsThroughWhole) {
  const std::string bytes(300000, 'x');
  JobStart job = spooler->startJob();
  ASSERT_EQ(job.status, SpoolStatus::Ok);
  EXPECT_EQ(spooler->writeJob(job.job, bytes), SpoolStatus::Ok);
  EXPECT_EQ(spooler->finishJob(job.job), SpoolStatus::Ok);
  EXPECT_EQ(recordedJobs(), std::vector<std::string>{bytes});
}

TEST_F(SpoolerTest, JobsStillOpenAreHandedOverWhenTheSpoolerGoes) {
  JobStart job = spooler->startJob();
  ASSERT_EQ(job.status, SpoolStatus::Ok);
  EXPECT_EQ(spooler->writeJob(job.job, "MEAN = 2 "), SpoolStatus::Ok);
  spooler.reset();
  EXPECT_EQ(recordedJobs(), std::vector<std::string>{"MEAN = 2 "});
}

TEST_F(SpoolerTest, NoLpOnThePathCannotStart) {
  fs::create_directory(work / "empty");
  usePath((work / "empty").string());
  EXPECT_EQ(spooler->startJob().status, SpoolStatus::NotStarted);
}

TEST_F(SpoolerTest, LpThatCannotBeRunCannotStart) {
  useOwnLp("cat > /dev/null", fs::perms::owner_read | fs::perms::owner_write);
  usePath((work / "bin").string());  // no other lp to fall back on
  EXPECT_EQ(spooler->startJob().status, SpoolStatus::NotStarted);
}

TEST_F(SpoolerTest, RefusingLpIsReported) {
  ::setenv("LP_EXIT_STATUS", "1", 1);
  JobStart job = spooler->startJob();
  ASSERT_EQ(job.status, SpoolStatus::Ok);
  EXPECT_EQ(spooler->writeJob(job.job, "TOTAL = 10 \r\n"), SpoolStatus::Ok);
  EXPECT_EQ(spooler->finishJob(job.job), SpoolStatus::Refused);
}

TEST_F(SpoolerTest, KilledLpIsARefusal) {
  useOwnLp("cat > /dev/null; kill -9 $$");
  JobStart job = spooler->startJob();
  ASSERT_EQ(job.status, SpoolStatus::Ok);
  EXPECT_EQ(spooler->finishJob(job.job), SpoolStatus::Refused);
}

TEST_F(SpoolerTest, LpWithoutADestinationIsToldApart) {
  // As lp does on a host without printers: it says so and reads nothing.
  // Its words are English whatever language the user has chosen.
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  useOwnLp("if [ \"$LC_ALL\" = C ]; then echo 'lp: Error - No default destination.' >&2;"
           " else echo 'lp: Fehler - Kein voreingestelltes Ziel.' >&2; fi; exit 1");
  JobStart small = spooler->startJob();
  ASSERT_EQ(small.status, SpoolStatus::Ok);
  EXPECT_EQ(spooler->finishJob(small.job), SpoolStatus::NoDestination);

  // Bytes that outgrow the pipe meet the closed pipe; no SIGPIPE ends the test.
  JobStart big = spooler->startJob();
  ASSERT_EQ(big.status, SpoolStatus::Ok);
  EXPECT_EQ(spooler->writeJob(big.job, std::string(300000, 'x')), SpoolStatus::NoDestination);
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST_F(SpoolerTest, LpThatStopsReadingIsAFailedWrite) {
  useOwnLp("exit 0");
  JobStart job = spooler->startJob();
  ASSERT_EQ(job.status, SpoolStatus::Ok);
  EXPECT_EQ(spooler->writeJob(job.job, std::string(300000, 'x')), SpoolStatus::WriteFailed);
  // The job is over: further use of it is refused, not a crash.
  EXPECT_EQ(spooler->writeJob(job.job, "x"), SpoolStatus::WriteFailed);
}

// An lp that stops making progress is given up after the stall limit, at the
// hand-over and while bytes wait for it alike, and it is stopped with what it
// started: the program is not left waiting.
TEST_F(SpoolerTest, StalledLpTimesOutAndIsStopped) {
  auto shortLimit = makePosixSpooler(300);
  useOwnLp("sleep 100 & echo $! > \"$LP_RECORD_DIR/../sleeper\"; wait");
  struct Case {
    const char* name;
    std::size_t bytes;  // more than a pipe holds: the write itself waits
  };
  for (const Case& c : {Case{"hand-over", 10}, Case{"write", 300000}}) {
    SCOPED_TRACE(c.name);
    JobStart job = shortLimit->startJob();
    ASSERT_EQ(job.status, SpoolStatus::Ok);
    const auto start = std::chrono::steady_clock::now();
    SpoolStatus status = shortLimit->writeJob(job.job, std::string(c.bytes, 'x'));
    if (status == SpoolStatus::Ok) status = shortLimit->finishJob(job.job);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(status, SpoolStatus::TimedOut);
    EXPECT_GE(took, std::chrono::milliseconds(290));
    EXPECT_LT(took, std::chrono::seconds(5));
    const std::string sleeper = readFile(work / "sleeper");
    ASSERT_FALSE(sleeper.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Gone, or dead and not yet reaped by whoever took it over.
    const std::string stat = readFile(fs::path("/proc") / std::to_string(std::stoi(sleeper)) / "stat");
    const std::size_t state = stat.rfind(") ");
    EXPECT_TRUE(stat.empty() || (state != std::string::npos && stat[state + 2] == 'Z')) << "still runs: " << stat;
  }
}

// A signal that ends the program, coming while lp is waited for, ends the wait
// at once and tells which; one that came before the wait does not (the ending
// that it started still hands its job over).
TEST_F(SpoolerTest, ASignalDuringTheWaitEndsItAndOneBeforeDoesNot) {
  clearRecordedSignals();
  auto undo = installSignalRecorders();
  useOwnLp("sleep 0.3; cat > \"$LP_RECORD_DIR/job\"");
  JobStart before = spooler->startJob();
  ASSERT_EQ(before.status, SpoolStatus::Ok);
  ::raise(SIGTERM);
  EXPECT_EQ(spooler->writeJob(before.job, "handed over\r\n"), SpoolStatus::Ok);
  EXPECT_EQ(spooler->finishJob(before.job), SpoolStatus::Ok);
  EXPECT_EQ(recordedJobs(), std::vector<std::string>{"handed over\r\n"});
  clearRecordedSignals();

  useOwnLp("sleep 100");
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    JobStart job = spooler->startJob();
    ASSERT_EQ(job.status, SpoolStatus::Ok);
    std::thread later([signal] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ::kill(::getpid(), signal);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(spooler->finishJob(job.job), SpoolStatus::Interrupted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    later.join();
    EXPECT_EQ(spooler->interruptingSignal(), signal);
    clearRecordedSignals();
  }
  undo();
}

TEST_F(SpoolerTest, LpMessagesDoNotReachTheProgramsOutput) {
  useOwnLp("echo 'request id is LPT1-1 (0 file(s))'; echo 'lp: warning' >&2; cat > \"$LP_RECORD_DIR/job\"");
  const fs::path captured = work / "captured";
  const int capture = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(capture, 0);
  const int savedOut = ::dup(STDOUT_FILENO), savedErr = ::dup(STDERR_FILENO);
  ::dup2(capture, STDOUT_FILENO);
  ::dup2(capture, STDERR_FILENO);

  JobStart job = spooler->startJob();
  const SpoolStatus written = spooler->writeJob(job.job, "printed\r\n");
  const SpoolStatus finished = spooler->finishJob(job.job);

  ::dup2(savedOut, STDOUT_FILENO);
  ::dup2(savedErr, STDERR_FILENO);
  ::close(savedOut);
  ::close(savedErr);
  ::close(capture);
  ASSERT_EQ(job.status, SpoolStatus::Ok);
  EXPECT_EQ(written, SpoolStatus::Ok);
  EXPECT_EQ(finished, SpoolStatus::Ok);
  EXPECT_EQ(readFile(captured), "");
  EXPECT_EQ(recordedJobs(), std::vector<std::string>{"printed\r\n"});
}

}  // namespace
}  // namespace platform
