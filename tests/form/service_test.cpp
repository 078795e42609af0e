/*
 * Runs AdministrationService against real files in a temporary folder, with a clock that the tests
 * move by hand. A start gives an id, used by the staff's calls, and a ticket, used by the
 * patient's; open and submit return the page to show next, and a finish or an end by the staff
 * writes the response file. Forms are built from an earlier PatientAnswer, so keeping an old one
 * stands for a page left open on a tablet. File names are relative to the current directory, which
 * the service and the checks share. One test uses a second thread and a gate in the file system to
 * hold a write halfway.
 */
#include "form/service.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <thread>

#include "platform/files_posix.h"
#include "support/temp_dir.h"

namespace form {
namespace {

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
using Form = std::map<std::string, std::string>;

/// The file system of the folder, whose commits of response files wait at a gate while it is closed.
class GatedFiles final : public platform::FileSystem {
 public:
  platform::Resolution resolve(bool absolute, const std::vector<std::string>& components) override {
    return real_.resolve(absolute, components);
  }
  platform::Opened openForReading(const std::string& hostPath) override { return real_.openForReading(hostPath); }
  platform::Opened openFoundForReading(const platform::Resolution& found) override { return real_.openFoundForReading(found); }
  platform::BlockRead read(platform::FileHandle handle, char* buffer, std::size_t size) override {
    return real_.read(handle, buffer, size);
  }
  void close(platform::FileHandle handle) override { real_.close(handle); }
  platform::Opened beginReplacement(const platform::Resolution& found) override { return real_.beginReplacement(found); }
  platform::FileError write(platform::FileHandle handle, std::string_view bytes) override {
    return real_.write(handle, bytes);
  }
  // Any commit made through this object waits, whatever its file. The guard is held through the
  // real commit too, so commits run one at a time, and open() or close() called meanwhile waits
  // for them.
  platform::FileError commit(platform::FileHandle handle) override {
    std::unique_lock<std::mutex> guard(lock_);
    waiting_ = true;
    // One condition variable serves both the commit that waits for the gate and the test that
    // waits for a commit, so all waiters are woken and each checks its own condition.
    changed_.notify_all();
    changed_.wait(guard, [this] { return open_; });
    waiting_ = false;
    return real_.commit(handle);
  }
  void discard(platform::FileHandle handle) override { real_.discard(handle); }

  void close() {
    std::lock_guard<std::mutex> guard(lock_);
    open_ = false;
  }
  void open() {
    std::lock_guard<std::mutex> guard(lock_);
    open_ = true;
    changed_.notify_all();
  }
  // Shut the gate before the write starts. With an open gate waiting_ is true just for a moment
  // under the lock, and this call could miss it and wait without end.
  void awaitWaiter() {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] { return waiting_; });
  }

 private:
  platform::PosixFileSystem real_;
  std::mutex lock_;
  std::condition_variable changed_;
  // The gate starts open, so tests that do not touch it commit without waiting.
  bool open_ = true, waiting_ = false;
};

class ServiceTest : public ::testing::Test {
 protected:
  // The order of the members matters: they are destroyed from the last to the first. The service
  // goes before the clock, the log and its lock, which its callbacks use, and before the files and
  // the folder it writes to.
  TempDir dir;
  GatedFiles files;
  Folder folder{files};
  std::int64_t clock = 1766650000;
  std::vector<std::string> log;
  std::mutex logLock;
  // A ticket lasts 12 hours, and an administration counts as left alone after 30 minutes. The
  // clock is read through the fixture at each call, so adding seconds to it takes effect at once.
  // The log has a lock because one test calls the service from several threads.
  AdministrationService service{folder, ServiceSettings{12, 30, [this] { return clock; }}, [this](const std::string& line) {
                                  std::lock_guard<std::mutex> guard(logLock);
                                  log.push_back(line);
                                }};

  /// The form that the page shown sends, with answers for its items (item -> 0..4).
  static Form formOf(const PatientAnswer& shown, const std::map<int, int>& answers, const std::string& go = "next") {
    Form form{{"device", shown.administration.deviceId},
              {"page", pageField(shown.page)},
              {"token", AdministrationService::pageToken(shown.administration, shown.page)},
              {"go", go}};
    for (const auto& [item, value] : answers) form["item" + std::to_string(item)] = std::to_string(value);
    return form;
  }

  /// Answers every page from the one shown to the review page; returns the review page.
  PatientAnswer answerThrough(const std::string& ticket, PatientAnswer shown, int value) {
    // From the instructions this takes ten forms: one without answers, then one for each of the
    // nine item pages. A refusal changes the kind and ends the loop, so the caller sees it instead
    // of looping forever.
    while (shown.kind == PatientAnswer::Show && shown.page != REVIEW) {
      std::map<int, int> answers;
      if (shown.page.kind == PageKind::Items) {
        for (int item = firstItemOf(shown.page); item <= lastItemOf(shown.page); ++item) answers[item] = value;
      }
      shown = service.submit(ticket, formOf(shown, answers), "127.0.0.9");
    }
    return shown;
  }

  bool logged(const std::string& text) {
    std::lock_guard<std::mutex> guard(logLock);
    for (const std::string& line : log) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

// The expected response file, with one line per item. fileOf(2, 2) has two lines with 2 and 88
// with -9999; fileOf(0, 0) has nothing but -9999.
std::string fileOf(int value, int answered = 90) {
  std::string text;
  for (int item = 1; item <= 90; ++item) text += item <= answered ? " " + std::to_string(value) + " \r\n" : "-9999 \r\n";
  return text;
}

TEST_F(ServiceTest, AWholeAdministrationWritesItsResponseFile) {
  const StartResult started = service.start("CASE7", false);
  ASSERT_TRUE(started.refusal.empty()) << started.refusal;
  PatientAnswer shown = service.open(started.ticket, "127.0.0.9");
  ASSERT_EQ(shown.kind, PatientAnswer::Show);
  EXPECT_EQ(shown.page, INSTRUCTIONS);
  shown = answerThrough(started.ticket, shown, 3);
  ASSERT_EQ(shown.page, REVIEW);
  const PatientAnswer done = service.submit(started.ticket, formOf(shown, {}, "finish"), "127.0.0.9");
  EXPECT_EQ(done.kind, PatientAnswer::ThankYou);
  EXPECT_EQ(readFile("CASE7"), fileOf(3));
  // The finished administration stays in the list, and its profile can be read, but its ticket is
  // no longer given out and its link answers Closed.
  const std::vector<AdministrationSummary> rows = service.list();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].answered, 90);
  EXPECT_NE(rows[0].finished, 0);
  EXPECT_TRUE(rows[0].failure.empty());
  EXPECT_FALSE(service.ticketOf(started.id));
  EXPECT_FALSE(service.profile(started.id).html.empty());
  EXPECT_EQ(service.open(started.ticket, "127.0.0.9").kind, PatientAnswer::Closed);
  EXPECT_TRUE(logged("finished code CASE7: response file written, 90 items answered"));
}

TEST_F(ServiceTest, StartsAreRefusedForTheirReasons) {
  writeFile("EXIST", fileOf(1));
  ASSERT_TRUE(service.start("open1", false).refusal.empty());
  // Codes are compared without regard to case, against the files and the open administrations
  // alike: "exist" meets the file EXIST, and "OPEN1" meets the start of "open1". The refusal
  // repeats the code as typed, less the blanks around it.
  const std::pair<const char*, std::string> cases[] = {
      {"", "Type a patient code."},
      {"   ", "Type a patient code."},
      {"../x", "../x: Bad file name"},
      {"exist", "exist: a response file of this code exists. Tick \"replace the existing file\" to replace it."},
      {"OPEN1", "OPEN1: an administration of this code is open already."},
      // Blanks around a code are dropped, so that they make no second file beside the first.
      {" \t", "Type a patient code."},
      {"exist ", "exist: a response file of this code exists. Tick \"replace the existing file\" to replace it."},
      {"  OPEN1\t", "OPEN1: an administration of this code is open already."},
  };
  for (const auto& [code, refusal] : cases) {
    const StartResult result = service.start(code, false);
    EXPECT_EQ(result.refusal, refusal) << code;
    EXPECT_TRUE(result.ticket.empty()) << code;
  }
  EXPECT_TRUE(service.start("exist", true).refusal.empty());
  // The rows are open1 and exist. The refused starts above have left none behind.
  EXPECT_EQ(service.list().size(), 2u);
  const StartResult spaced = service.start(" CASE9 ", false);
  ASSERT_TRUE(spaced.refusal.empty()) << spaced.refusal;
  EXPECT_EQ(service.codeOf(spaced.id), "CASE9");
}

TEST_F(ServiceTest, PagesFromAnotherDeviceAStalePageOrABadAnswerChangeNothing) {
  const StartResult started = service.start("CASE8", false);
  const PatientAnswer first = service.open(started.ticket, "127.0.0.9");
  const PatientAnswer pageOne = service.submit(started.ticket, formOf(first, {}), "127.0.0.9");
  ASSERT_EQ(pageOne.page, itemPage(1));

  Form stale = formOf(pageOne, {{1, 2}});
  // The token in the form was made for page 1, so a page field changed to 2 no longer agrees with
  // it.
  stale["page"] = "2";
  Form bad = formOf(pageOne, {{1, 2}});
  // Answers run from 0 to 4, so 5 is the first value above the range.
  bad["item2"] = "5";
  Form empty = formOf(pageOne, {});
  empty["item3"] = "";
  Form noToken = formOf(pageOne, {{1, 2}});
  noToken.erase("token");
  const std::pair<Form, PatientAnswer::Kind> cases[] = {
      {stale, PatientAnswer::StalePage},
      {noToken, PatientAnswer::StalePage},
      {bad, PatientAnswer::BadAnswer},
      {empty, PatientAnswer::BadAnswer},
  };
  for (const auto& [form, kind] : cases) EXPECT_EQ(service.submit(started.ticket, form, "127.0.0.9").kind, kind);
  EXPECT_EQ(service.submit(std::string(32, 'a'), formOf(pageOne, {}), "127.0.0.9").kind, PatientAnswer::Unknown);

  // A second device that only looks at the link (a link preview) takes nothing over, saves nothing.
  const std::string draft = readFile(draftName(started.id));
  const PatientAnswer second = service.open(started.ticket, "127.0.0.10");
  EXPECT_EQ(second.page, itemPage(1));
  EXPECT_NE(second.administration.deviceId, pageOne.administration.deviceId);
  EXPECT_EQ(readFile(draftName(started.id)), draft);
  const PatientAnswer firstAgain = service.submit(started.ticket, formOf(pageOne, {{1, 2}}), "127.0.0.9");
  EXPECT_EQ(firstAgain.page, itemPage(2));
  // Its first page takes it over: from then on the first device's pages are refused, also an
  // older second device's.
  const PatientAnswer third = service.open(started.ticket, "127.0.0.11");
  EXPECT_EQ(service.submit(started.ticket, formOf(second, {{1, 3}}), "127.0.0.10").page, itemPage(2));
  EXPECT_TRUE(logged("taken over on another device: code CASE8, from 127.0.0.10"));
  // The first device opened the link before the present holder did, so it cannot win the
  // administration back. A device that opened it later can, as the third one does below.
  EXPECT_EQ(service.submit(started.ticket, formOf(firstAgain, {{11, 2}}), "127.0.0.9").kind, PatientAnswer::OtherDevice);
  // Item 1 was sent twice, first as 2 and then as 3, and counts once. The answer to item 11 came
  // with the refused form and is not counted.
  EXPECT_EQ(service.list()[0].answered, 1);
  Form forged = formOf(third, {{11, 4}});
  // The token still belongs to the third device's own id, so changing the id alone makes the two
  // disagree.
  forged["device"] = "ffffffffffff0000";  // a made-up later device: its tokens cannot be made
  EXPECT_EQ(service.submit(started.ticket, forged, "127.0.0.12").kind, PatientAnswer::StalePage);
  EXPECT_EQ(third.page, itemPage(2));
  EXPECT_EQ(service.submit(started.ticket, formOf(third, {{11, 4}}), "127.0.0.11").page, itemPage(3));
  EXPECT_EQ(service.submit(started.ticket, formOf(second, {{1, 1}}), "127.0.0.10").kind, PatientAnswer::OtherDevice);
}

TEST_F(ServiceTest, BackAndGoToKeepTheAnswersAndFinishCountsOnlyOnTheReviewPage) {
  const StartResult started = service.start("CASE9", false);
  PatientAnswer shown = service.submit(started.ticket, formOf(service.open(started.ticket, "x"), {}), "x");
  shown = service.submit(started.ticket, formOf(shown, {{1, 4}, {2, 0}}), "x");
  ASSERT_EQ(shown.page, itemPage(2));
  // Going back saves the page being left, too: item 11 is kept, and page 2 counts as sent.
  shown = service.submit(started.ticket, formOf(shown, {{11, 1}}, "back"), "x");
  EXPECT_EQ(shown.page, itemPage(1));
  EXPECT_EQ(shown.administration.sheet[1], 4.0f);
  EXPECT_EQ(shown.administration.sheet[2], 0.0f);
  EXPECT_EQ(shown.administration.sheet[11], 1.0f);
  // A page's form replaces the answers of that whole page. Item 2 had 0 and is missing from this
  // form, so it becomes unanswered, although finish is not carried out here.
  shown = service.submit(started.ticket, formOf(shown, {{1, 4}}, "finish"), "x");
  EXPECT_EQ(shown.kind, PatientAnswer::Show);
  EXPECT_EQ(shown.page, itemPage(1));
  EXPECT_EQ(shown.administration.sheet[2], UNANSWERED);  // left out when sent again
  shown = service.submit(started.ticket, formOf(shown, {}, "page7"), "x");
  EXPECT_EQ(shown.page, itemPage(7));
  // A reopened link goes on at the first page not sent.
  EXPECT_EQ(service.open(started.ticket, "x").page, itemPage(3));
}

TEST_F(ServiceTest, TheStaffEndWritesTheAnswersGivenAndAFailedWriteCanBeMadeAgain) {
  const StartResult started = service.start("CASE10", false);
  PatientAnswer shown = service.submit(started.ticket, formOf(service.open(started.ticket, "x"), {}), "x");
  service.submit(started.ticket, formOf(shown, {{1, 2}, {2, 2}}), "x");
  writeFile("CASE10", "someone else's\r\n");  // made meanwhile, without "replace"
  // The administration is ended although its file could not be written: found is true and the
  // failure tells why. The file made meanwhile is not overwritten, as this start did not ask for a
  // replacement.
  EndResult ended = service.end(started.id);
  EXPECT_TRUE(ended.found);
  EXPECT_EQ(ended.failure, "a response file of this code exists now");
  EXPECT_EQ(service.list()[0].failure, ended.failure);
  // Ending works once. Later attempts at the file go through writeAgain, which in turn finds
  // nothing once the file is written.
  EXPECT_FALSE(service.end(started.id).found);
  EXPECT_EQ(service.open(started.ticket, "x").kind, PatientAnswer::Closed);
  // The page on the tablet, sent after the end, is not saved, and the patient is told why.
  EXPECT_EQ(service.submit(started.ticket, formOf(shown, {{11, 3}}), "x").kind, PatientAnswer::EndedByStaff);
  EXPECT_EQ(service.list()[0].answered, 2);

  // With the foreign file out of the way, the answers kept since the end can be written: two items
  // with 2, the other 88 as -9999.
  ASSERT_EQ(::unlink("CASE10"), 0);
  const EndResult again = service.writeAgain(started.id);
  EXPECT_TRUE(again.found);
  EXPECT_TRUE(again.failure.empty()) << again.failure;
  EXPECT_EQ(readFile("CASE10"), fileOf(2, 2));
  EXPECT_TRUE(service.list()[0].failure.empty());
  EXPECT_FALSE(service.writeAgain(started.id).found);
}

TEST_F(ServiceTest, AnExpiredLinkOpensNothingAndAFinishedAdministrationGoesWithItsTicket) {
  const StartResult late = service.start("LATE", false);
  const StartResult done = service.start("DONE", false);
  service.end(done.id);
  // One second past the 12 hours, 43201 in all. The idle limit of 30 minutes has passed as well,
  // yet the answer below is Expired, not Idle.
  clock += 12 * 3600 + 1;
  EXPECT_EQ(service.open(late.ticket, "x").kind, PatientAnswer::Expired);
  const std::vector<AdministrationSummary> rows = service.list();
  // The open administration stays in the list, marked as expired, so the staff still see it.
  ASSERT_EQ(rows.size(), 1u);  // the finished one went, with its draft
  EXPECT_EQ(rows[0].code, "LATE");
  EXPECT_TRUE(rows[0].expired);
  EXPECT_TRUE(logged("expired link of code LATE used"));
}

TEST_F(ServiceTest, AnotherServiceOfTheFolderGoesOnFromTheDrafts) {
  const StartResult open = service.start("OPEN2", false);
  PatientAnswer shown = service.submit(open.ticket, formOf(service.open(open.ticket, "x"), {}), "x");
  service.submit(open.ticket, formOf(shown, {{5, 1}}), "x");
  // Ended without a single page sent, so that the folder also holds a finished administration for
  // the load to count.
  service.end(service.start("DONE2", false).id);

  // A second service on the same folder stands for a restart. It knows nothing of the first one's
  // memory and learns the administrations from load().
  AdministrationService next(folder, ServiceSettings{12, 30, [this] { return clock; }}, [](const std::string&) {});
  const LoadReport report = next.load();
  EXPECT_EQ(report.open, 1);
  EXPECT_EQ(report.finished, 1);
  // The ticket from the first service still opens the link, so the draft holds enough to recognise
  // a ticket, though not to give it out. Page 2 comes next, as the instructions and page 1 were
  // sent.
  const PatientAnswer resumed = next.open(open.ticket, "x");
  ASSERT_EQ(resumed.kind, PatientAnswer::Show);
  EXPECT_EQ(resumed.page, itemPage(2));
  EXPECT_EQ(resumed.administration.sheet[5], 1.0f);
  EXPECT_FALSE(next.ticketOf(open.id));  // the ticket itself is never stored
  EXPECT_EQ(next.start("open2", false).refusal, "open2: an administration of this code is open already.");
}

TEST_F(ServiceTest, PagesOfOthersAreSavedWhileAResponseFileIsBeingWritten) {
  const StartResult ending = service.start("SLOW", false);
  const StartResult other = service.start("OTHER", false);
  const PatientAnswer shown = service.open(other.ticket, "x");
  // The starts and the open come before this, while the gate is open. From here the end runs on
  // its own thread, and awaitWaiter returns once it stands in its commit.
  files.close();
  auto end = std::async(std::launch::async, [&] { return service.end(ending.id); });
  files.awaitWaiter();
  // The end waits in the middle of its write; the other administration goes on meanwhile.
  auto page = std::async(std::launch::async, [&] {
    // This page has to be saved while the gate is shut. It would hang if the service held a common
    // lock during the write, or if drafts were committed through the gate.
    const PatientAnswer next = service.submit(other.ticket, formOf(shown, {}), "x");
    return next.page == itemPage(1) && service.list().size() == 2u;
  });
  // The result is stored and checked after the gate is open again. Leaving the test earlier would
  // block, since the futures of std::async wait for their threads when destroyed, and the end
  // could not finish behind a closed gate.
  const bool meanwhile = page.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  files.open();
  EXPECT_TRUE(meanwhile) << "the page waited for the other administration's write";
  EXPECT_TRUE(page.get());
  EXPECT_TRUE(end.get().failure.empty());
  EXPECT_EQ(readFile("SLOW"), fileOf(0, 0));
}

}  // namespace
}  // namespace form

namespace form {
namespace {

TEST_F(ServiceTest, ALinkLeftAloneIsNotOpenedAgainAndTheStaffHandItOutAnew) {
  const StartResult started = service.start("IDLE1", false);
  PatientAnswer shown = service.submit(started.ticket, formOf(service.open(started.ticket, "x"), {}), "x");
  shown = service.submit(started.ticket, formOf(shown, {{1, 3}}), "x");
  // Time counts from the last page sent: 29 minutes is below the limit of 30, and the 2 minutes
  // added next make 31.
  clock += 29 * 60;
  EXPECT_FALSE(service.list()[0].idle);
  clock += 2 * 60;
  EXPECT_TRUE(service.list()[0].idle);
  // The next patient cannot take it up from the link, nor from the history of the browser that
  // holds it (its cookie and all); the page on the first device still goes.
  EXPECT_EQ(service.open(started.ticket, "y").kind, PatientAnswer::Idle);
  // A reference into shown, which is assigned again further down; from then on it reads the
  // administration of the newer answer.
  const Administration& holder = shown.administration;
  // Two named pages and then none, which asks for the page to go on with. The right device id and
  // key do not help in any of the three cases while the administration is idle.
  for (const std::optional<Page> page : {std::optional<Page>(itemPage(1)), std::optional<Page>(itemPage(2)),
                                         std::optional<Page>()}) {
    EXPECT_EQ(service.show(started.ticket, holder.deviceId, holder.deviceKey, page, "x").kind, PatientAnswer::Idle);
  }
  // Sending still works after the idle time, unlike opening or showing, so a slow patient loses
  // nothing. It also starts the 30 minutes afresh, and it takes another 31 below to be idle again.
  shown = service.submit(started.ticket, formOf(shown, {{11, 2}}), "x");
  EXPECT_EQ(shown.page, itemPage(3));
  // Sent, it is no longer left alone: the device shows its pages again.
  EXPECT_EQ(service.show(started.ticket, holder.deviceId, holder.deviceKey, itemPage(3), "x").kind,
            PatientAnswer::Show);
  clock += 31 * 60;
  EXPECT_EQ(service.open(started.ticket, "y").kind, PatientAnswer::Idle);

  // The administration keeps its id and answers and gets a new ticket. The old ticket is then
  // Unknown rather than Idle, so the link left in a browser is of no more use.
  const StartResult again = service.handOutAgain(started.id);
  ASSERT_EQ(again.id, started.id);
  EXPECT_NE(again.ticket, started.ticket);
  EXPECT_EQ(service.ticketOf(started.id), again.ticket);
  EXPECT_EQ(service.open(started.ticket, "y").kind, PatientAnswer::Unknown);
  const PatientAnswer resumed = service.open(again.ticket, "y");
  ASSERT_EQ(resumed.kind, PatientAnswer::Show);
  EXPECT_EQ(resumed.page, itemPage(3));
  EXPECT_EQ(resumed.administration.sheet[1], 3.0f);
  EXPECT_FALSE(service.list()[0].idle);
  // The draft keeps the new ticket: another run opens the new link, not the old one.
  AdministrationService next(folder, ServiceSettings{12, 30, [this] { return clock; }}, [](const std::string&) {});
  // The second service has the drafts alone to go by, so this shows that the change of ticket
  // reached the disk.
  next.load();
  EXPECT_EQ(next.open(started.ticket, "z").kind, PatientAnswer::Unknown);
  EXPECT_EQ(next.open(again.ticket, "z").kind, PatientAnswer::Show);
  service.end(started.id);
  // An ended administration is not handed out again, and the empty id tells so.
  EXPECT_TRUE(service.handOutAgain(started.id).id.empty());
}

}  // namespace
}  // namespace form

namespace form {
namespace {

TEST_F(ServiceTest, TheDeviceThatHoldsItSeesItsPagesAgainWithoutASave) {
  const StartResult started = service.start("SHOW1", false);
  const PatientAnswer opened = service.open(started.ticket, "x");
  // The id and key come from the first opening and are used throughout. They stay valid for show()
  // as long as this device holds the administration.
  const Administration& a = opened.administration;
  PatientAnswer shown = service.submit(started.ticket, formOf(opened, {}), "x");
  service.submit(started.ticket, formOf(shown, {{3, 4}}), "x");
  const std::string draft = readFile(draftName(started.id));

  const PatientAnswer back = service.show(started.ticket, a.deviceId, a.deviceKey, itemPage(1), "x");
  EXPECT_EQ(back.kind, PatientAnswer::Show);
  EXPECT_EQ(back.page, itemPage(1));
  EXPECT_EQ(back.administration.sheet[3], 4.0f);
  // Without a page, show() goes on at the first page not sent, here page 2, just as open() does.
  EXPECT_EQ(service.show(started.ticket, a.deviceId, a.deviceKey, std::nullopt, "x").page, itemPage(2));
  // The device id alone is not enough: it has to come with the key given out at the opening.
  EXPECT_EQ(service.show(started.ticket, a.deviceId, std::string(32, '0'), itemPage(1), "x").kind,
            PatientAnswer::OtherDevice);
  EXPECT_EQ(service.show(started.ticket, "", "", itemPage(1), "x").kind, PatientAnswer::OtherDevice);
  EXPECT_EQ(readFile(draftName(started.id)), draft);  // nothing saved
  // Opening on a second device does not shut out the first: both may look until the second sends a
  // page. That takes the administration over, and the first is refused from then on.
  const PatientAnswer other = service.open(started.ticket, "y");
  EXPECT_EQ(service.show(started.ticket, a.deviceId, a.deviceKey, itemPage(1), "x").kind, PatientAnswer::Show);
  EXPECT_EQ(service.show(started.ticket, other.administration.deviceId, other.administration.deviceKey, std::nullopt, "y")
                .page,
            itemPage(2));
  service.submit(started.ticket, formOf(other, {{11, 1}}), "y");
  EXPECT_EQ(service.show(started.ticket, a.deviceId, a.deviceKey, itemPage(1), "x").kind, PatientAnswer::OtherDevice);
}

}  // namespace
}  // namespace form

namespace form {
namespace {

TEST_F(ServiceTest, AnAdministrationWithoutAnswersMayBeDiscardedAndNoOtherMay) {
  const StartResult typo = service.start("TYPO", false);
  const StartResult begun = service.start("BEGUN", false);
  PatientAnswer shown = service.submit(begun.ticket, formOf(service.open(begun.ticket, "x"), {}), "x");
  service.submit(begun.ticket, formOf(shown, {{1, 1}}), "x");
  // One answer is enough to keep an administration from being discarded. The empty string means
  // that nothing was discarded; otherwise the code comes back.
  EXPECT_EQ(service.discard(begun.id), "");
  EXPECT_EQ(service.discard(typo.id), "TYPO");
  // The draft is gone and no response file was made, unlike with end(), which writes one even
  // without answers.
  EXPECT_EQ(::access(draftName(typo.id).c_str(), F_OK), -1);
  EXPECT_EQ(::access("TYPO", F_OK), -1);
  EXPECT_EQ(service.open(typo.ticket, "x").kind, PatientAnswer::Unknown);
  EXPECT_EQ(service.discard(typo.id), "");
  ASSERT_EQ(service.list().size(), 1u);
  EXPECT_EQ(service.list()[0].code, "BEGUN");
  // The lower-case code would be refused if the discarded TYPO still counted as open or had left a
  // file.
  EXPECT_TRUE(service.start("typo", false).refusal.empty());  // the code is free again
}

}  // namespace
}  // namespace form
