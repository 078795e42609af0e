#include "batch/read/scan_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

#include "support/no_threads.h"
#include "textio/failure.h"

namespace batch {
namespace {

// One table served from memory; optionally a stop signal once `stopAt` bytes were served.
class MemoryTable final : public platform::FileReader {
 public:
  explicit MemoryTable(std::string bytes, std::size_t stopAt = std::string::npos)
      : bytes_(std::move(bytes)), stopAt_(stopAt) {}
  platform::Opened openForReading(const std::string&) override {
    served_ = 0;
    return {platform::FileHandle{1}, platform::FileError::None};
  }
  platform::BlockRead read(platform::FileHandle, char* buffer, std::size_t size) override {
    if (served_ >= stopAt_) return {0, platform::FileError::Interrupted, 15};
    const std::size_t n = std::min({size, std::size_t{4096}, bytes_.size() - served_});
    std::memcpy(buffer, bytes_.data() + served_, n);
    served_ += n;
    total_ += n;
    return {n, platform::FileError::None};
  }
  void close(platform::FileHandle) override {}
  std::size_t totalServed() const { return total_.load(); }

 private:
  std::string bytes_;
  std::size_t stopAt_;
  std::size_t served_ = 0;
  std::atomic<std::size_t> total_{0};
};

std::string header() {
  std::string text = "id,visit";
  for (int item = 1; item <= 90; ++item) text += ",q" + std::to_string(item);
  return text + "\r\n";
}

// A row of the given code, date and answers (a value for every item, or a text for item 5).
std::string row(const std::string& code, const std::string& date, int value, const std::string& fifth = {}) {
  std::string text = code + "," + date;
  for (int item = 1; item <= 90; ++item)
    text += "," + (item == 5 && !fifth.empty() ? fifth : std::to_string((value + item) % 5));
  return text + "\r\n";
}

// A row whose every answer is value.
std::string same(const std::string& code, const std::string& value) {
  std::string text = code + ",";
  for (int item = 1; item <= 90; ++item) text += "," + value;
  return text + "\r\n";
}

// The events of a scan, each as one line, in the order they came.
struct Recorded {
  std::vector<std::string> events;
  std::string thrown;
};

TableScanEvents recorder(Recorded& recorded) {
  return {[&](const TableSubject& subject) {
            std::string text = "row " + std::to_string(subject.line) + " " + subject.row.subject + " " +
                               std::to_string(subject.row.sheet[1]) + " " + std::to_string(subject.row.sheet[90]) +
                               " [" + subject.row.error + "]";
            for (const std::string& kept : subject.kept) text += " " + kept;
            recorded.events.push_back(text + " " + subject.date + " " + subject.idName);
          },
          [&](long line, const std::string& message) {
            recorded.events.push_back("failure " + std::to_string(line) + " " + message);
          },
          [&](const std::string& message) { recorded.events.push_back("warning " + message); }};
}

template <typename Scan>
Recorded scanned(Scan scan, const std::string& bytes, const TableReading& reading, std::size_t stopAt = std::string::npos) {
  MemoryTable table(bytes, stopAt);
  Recorded recorded;
  try {
    scan(table, TableFile{"t.csv", TableKind::Text, {}}, reading, recorder(recorded));
  } catch (const textio::TerminationRequest& request) {
    recorded.thrown = "stopped by " + std::to_string(request.signal);
  }
  return recorded;
}

TableReading readingOf(std::size_t holdLimit, bool fromOneToFive = false) {
  TableReading reading;
  reading.coding.fromOneToFive = fromOneToFive;
  reading.columns.keep = {"visit"};
  reading.keptDates = true;
  reading.holdLimit = holdLimit;
  return reading;
}

struct TableCase {
  const char* name;
  std::string bytes;
  std::size_t holdLimit;
  const char* shows;  // a text that `times` of the events hold
  std::size_t times;
  bool fromOneToFive = false;
};

std::vector<TableCase> tableCases() {
  std::string many = header(), held = header(), faults = header(), dates = header();
  for (int i = 0; i < 3000; ++i) many += row("S" + std::to_string(i), "2024-01-0" + std::to_string(1 + i % 9), i);
  // Answers 1 to 4 only: the coding stays open, the rows are held (past the limit: read again).
  for (int i = 0; i < 700; ++i) held += row("H" + std::to_string(i), "", 1 + i % 3, "2");
  held += row("Z", "", 0);
  for (int i = 0; i < 1200; ++i) {
    if (i % 97 == 0) faults += "F" + std::to_string(i) + ",cut,1,2\r\n";
    else if (i % 89 == 0) faults += row("N" + std::to_string(i), "", i, "x");
    else faults += row("G" + std::to_string(i), "", i);
  }
  faults += "E,\"never closed";
  for (int i = 0; i < 900; ++i) dates += row("D" + std::to_string(i), "0" + std::to_string(1 + i % 9) + "/02/2020", i);
  return {
      {"ManyRowsInManyBatches", many, 4096, "row ", 3000},
      {"RowsHeldUntilTheCodingIsSettled", held, 4096, "row ", 701},
      {"RowsHeldPastTheLimitAndReadAgain", held, 100, "row ", 701},
      {"FaultyRowsAndRecords", faults, 4096, "; not scored", 26},
      {"AWarningAfterTheRows", dates, 4096, "warning ", 1},
      {"ACodingRefused", header() + same("A", "5") + same("B", "3"), 4096, "failure 0 ", 1},
      {"ACodingRefusedOfOneToFive", header() + same("A", "0") + same("B", "3"), 4096, "failure 0 ", 1, true},
      {"AHeaderWithoutItems", "id,a,b\r\n1,2,3\r\n", 4096, "failure 0 ", 1},
      {"NoRows", header(), 4096, "", 0},
  };
}

TEST(ScanTableAhead, HandsOnEveryEventAsTheScanHereDoes) {
  for (const TableCase& table : tableCases()) {
    SCOPED_TRACE(table.name);
    const TableReading reading = readingOf(table.holdLimit, table.fromOneToFive);
    const Recorded here = scanned(scanTable, table.bytes, reading);
    const Recorded ahead = scanned(scanTableAhead, table.bytes, reading);
    // The case shows what it is named for.
    std::size_t shown = 0;
    for (const std::string& event : here.events) shown += event.find(table.shows) != std::string::npos;
    EXPECT_EQ(shown, table.times);
    EXPECT_EQ(ahead.events, here.events);
    EXPECT_EQ(ahead.thrown, here.thrown);
  }
}

// Where no second thread can be started the table is scanned here, event for event.
TEST(ScanTableAhead, WithoutASecondThreadScansHere) {
  const TableCase table = tableCases()[0];
  const int status = testing_support::runWithoutThreads([&] {
    const Recorded here = scanned(scanTable, table.bytes, readingOf(table.holdLimit));
    const Recorded ahead = scanned(scanTableAhead, table.bytes, readingOf(table.holdLimit));
    return here.events.size() == table.times && ahead.events == here.events ? 0 : 1;
  });
  if (status == testing_support::THREADS_NOT_REFUSED) GTEST_SKIP() << "threads are not refused here";
  EXPECT_EQ(status, 0);
}

TEST(ScanTableAhead, AStopSignalComesAtItsPlaceAfterTheRowsBeforeIt) {
  const std::string bytes = tableCases()[0].bytes;
  for (std::size_t stopAt : {std::size_t{0}, std::size_t{4096}, bytes.size() / 3, bytes.size() - 1}) {
    SCOPED_TRACE(stopAt);
    const Recorded here = scanned(scanTable, bytes, readingOf(4096), stopAt);
    const Recorded ahead = scanned(scanTableAhead, bytes, readingOf(4096), stopAt);
    EXPECT_EQ(here.thrown, "stopped by 15");
    EXPECT_EQ(ahead.thrown, here.thrown);
    EXPECT_EQ(ahead.events, here.events);
  }
}

// Scans the table ahead with a caller that takes ten rows (each shown to check), then waits long
// enough for the scan to run as far ahead as it may, and throws: the bytes served by then.
std::size_t servedWhenTheCallerStops(MemoryTable& table, const std::function<void(const TableSubject&, std::size_t)>& check) {
  std::size_t servedWhileWaiting = 0;
  std::size_t rows = 0;
  TableScanEvents events{[&](const TableSubject& subject) {
                           check(subject, rows);
                           if (++rows < 10) return;
                           // The scan has had all the time it needs to run ahead: it waits for room.
                           std::this_thread::sleep_for(std::chrono::milliseconds(100));
                           servedWhileWaiting = table.totalServed();
                           throw std::runtime_error("the caller's own fault");
                         },
                         [](long, const std::string&) {}};
  // No kept column: the rows come as they are read (a column of dates would hold them to the end).
  EXPECT_THROW(scanTableAhead(table, TableFile{"t.csv", TableKind::Text, {}}, TableReading{}, events), std::runtime_error);
  EXPECT_EQ(rows, 10u);
  EXPECT_EQ(table.totalServed(), servedWhileWaiting);  // and nothing more once the caller gave up
  return servedWhileWaiting;
}

TEST(ScanTableAhead, ReadsAFewBatchesAheadAtMostAndEndsWhenTheCallerThrows) {
  std::string bytes = header();
  for (int i = 0; i < 20000; ++i) bytes += row("S" + std::to_string(i), "", i);
  const std::size_t rowBytes = row("S10000", "", 0).size();
  MemoryTable table(bytes);
  const std::size_t served = servedWhenTheCallerStops(table, [](const TableSubject&, std::size_t) {});
  // The batches in flight and a block of the reader beyond them, never the table.
  EXPECT_GT(served, (SCAN_AHEAD_BATCHES - 1) * SCAN_AHEAD_ROWS * rowBytes);
  EXPECT_LT(served, (SCAN_AHEAD_BATCHES + 1) * SCAN_AHEAD_ROWS * rowBytes + 128 * 1024);
}

TEST(ScanTableAhead, RowsOfLongFieldsAreReadAheadByBytesNotByRows) {
  // Rows of 16 KiB codes: 256 rows a batch would hold 4 MiB each.
  const std::string longCode(16 * 1024, 'x');
  std::string bytes = header();
  for (int i = 0; i < 1200; ++i) bytes += row(longCode + std::to_string(i), "", i);
  MemoryTable table(bytes);
  const std::size_t served = servedWhenTheCallerStops(table, [&](const TableSubject& subject, std::size_t rows) {
    EXPECT_EQ(subject.row.subject, longCode + std::to_string(rows));
  });
  // The batches in flight hold about a MiB each, and a block of the reader beyond them.
  EXPECT_LT(served, (SCAN_AHEAD_BATCHES + 1) * (SCAN_AHEAD_BYTES + longCode.size() + 512) + 128 * 1024);
}


}  // namespace
}  // namespace batch
