#include "batch/read/scan_ahead.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace batch {

namespace {

// One event of a scan: a row (the batch's next row), a failure or a warning.
struct ScanEvent {
  enum class Kind { Row, Failure, Warning };
  Kind kind = Kind::Row;
  long line = 0;
  std::string text;
};

// The bytes of text that a row holds: its size, or with capacity, the room's.
std::size_t textBytes(const TableSubject& subject, bool capacity) {
  const auto bytes = [capacity](const std::string& text) { return capacity ? text.capacity() : text.size(); };
  std::size_t total = bytes(subject.row.subject) + bytes(subject.row.error) + bytes(subject.idName) +
                      bytes(subject.group) + bytes(subject.groupCode) + bytes(subject.date);
  for (const std::string& text : subject.row.notNumbers) total += bytes(text);
  for (const std::string& text : subject.kept) total += bytes(text);
  return total;
}

// The events of a stretch of the table, in their order.
struct ScanBatch {
  std::vector<ScanEvent> events;
  std::vector<TableSubject> rows;  // rooms reused from batch to batch; the first rowCount are this batch's
  std::size_t rowCount = 0;
  std::size_t bytes = 0;       // the text of its rows and messages
  bool last = false;           // the scan ended with this batch
  std::exception_ptr thrown;   // with last: what the scan threw, if anything

  void clear() {
    events.clear();
    for (std::size_t i = 0; i < rowCount; ++i)
      if (textBytes(rows[i], true) > SCAN_AHEAD_ROOM_BYTES) rows[i] = TableSubject{};
    rowCount = 0;
    bytes = 0;
    last = false;
    thrown = nullptr;
  }
};

// Thrown on the scanning thread once the caller takes no more events.
struct Abandoned {};

class ScanAhead {
 public:
  ScanAhead(platform::FileReader& fs, const TableFile& tableFile, const TableReading& reading, bool warnings)
      : fs_(fs), tableFile_(tableFile), reading_(reading), warnings_(warnings), batches_(SCAN_AHEAD_BATCHES) {
    for (ScanBatch& batch : batches_) free_.push_back(&batch);
    thread_ = std::thread([this] { scan(); });
  }

  // Ends the scan where it stands (when the caller's events threw) and waits for its thread.
  ~ScanAhead() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      abandoned_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  ScanAhead(const ScanAhead&) = delete;
  ScanAhead& operator=(const ScanAhead&) = delete;

  // Hands on every event of the scan, in order, through events; the scan's exception at its place.
  void replay(const TableScanEvents& events) {
    for (;;) {
      ScanBatch* batch = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (full_.empty()) {
          consumerWaiting_ = true;
          changed_.wait(lock, [&] { return !full_.empty(); });
          consumerWaiting_ = false;
        }
        batch = full_.front();
        full_.pop_front();
      }
      std::size_t row = 0;
      for (const ScanEvent& event : batch->events) {
        switch (event.kind) {
          case ScanEvent::Kind::Row: events.subject(batch->rows[row++]); break;
          case ScanEvent::Kind::Failure: events.failure(event.line, event.text); break;
          case ScanEvent::Kind::Warning: events.warning(event.text); break;
        }
      }
      const bool last = batch->last;
      const std::exception_ptr thrown = batch->thrown;
      bool wake = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        batch->clear();
        free_.push_back(batch);
        wake = producerWaiting_ && free_.size() >= SCAN_AHEAD_BATCHES / 2;
      }
      if (wake) changed_.notify_all();
      if (!last) continue;
      if (thrown) std::rethrow_exception(thrown);
      return;
    }
  }

 private:
  // The second thread: the scan, its events recorded, and its end.
  void scan() {
    std::exception_ptr thrown;
    try {
      TableScanEvents recording{
          [this](const TableSubject& subject) {
            ScanBatch& batch = filling();
            if (batch.rowCount == batch.rows.size()) batch.rows.emplace_back();
            batch.rows[batch.rowCount++] = subject;
            batch.bytes += textBytes(subject, false);
            record({ScanEvent::Kind::Row, 0, {}});
          },
          [this](long line, const std::string& text) {
            filling();
            record({ScanEvent::Kind::Failure, line, text});
          },
          {}};
      if (warnings_)
        recording.warning = [this](const std::string& text) {
          filling();
          record({ScanEvent::Kind::Warning, 0, text});
        };
      scanTable(fs_, tableFile_, reading_, recording);
    } catch (const Abandoned&) {
      return;
    } catch (...) {
      thrown = std::current_exception();
    }
    try {
      ScanBatch& batch = filling();
      batch.last = true;
      batch.thrown = thrown;
      handOn();
    } catch (const Abandoned&) {
    }
  }

  // The batch being filled: a free one once the caller has handed one on.
  ScanBatch& filling() {
    if (filling_ != nullptr) return *filling_;
    std::unique_lock<std::mutex> lock(mutex_);
    if (free_.empty() && !abandoned_) {
      // Woken when half of the batches are free again: a wake-up per two batches, not per batch.
      producerWaiting_ = true;
      changed_.wait(lock, [&] { return abandoned_ || free_.size() >= SCAN_AHEAD_BATCHES / 2; });
      producerWaiting_ = false;
    }
    if (abandoned_) throw Abandoned{};
    filling_ = free_.front();
    free_.pop_front();
    return *filling_;
  }

  void record(ScanEvent event) {
    filling_->bytes += event.text.size();
    filling_->events.push_back(std::move(event));
    if (filling_->events.size() >= SCAN_AHEAD_ROWS || filling_->bytes >= SCAN_AHEAD_BYTES) handOn();
  }

  void handOn() {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (abandoned_) throw Abandoned{};
      full_.push_back(filling_);
      wake = consumerWaiting_;
    }
    filling_ = nullptr;
    if (wake) changed_.notify_all();
  }

  platform::FileReader& fs_;
  const TableFile& tableFile_;
  const TableReading& reading_;
  const bool warnings_;  // the caller takes warnings (else the scan is given none to make)
  std::vector<ScanBatch> batches_;
  ScanBatch* filling_ = nullptr;  // the scanning thread's alone
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ScanBatch*> free_;  // batches the scan may fill
  std::deque<ScanBatch*> full_;  // batches to hand on, in order
  bool abandoned_ = false;
  bool producerWaiting_ = false;  // the scan waits for free batches
  bool consumerWaiting_ = false;  // the caller waits for a full one
  std::thread thread_;
};

}  // namespace

void scanTableAhead(platform::FileReader& fs, const TableFile& tableFile, const TableReading& reading,
                    const TableScanEvents& events) {
  std::optional<ScanAhead> ahead;
  try {
    ahead.emplace(fs, tableFile, reading, static_cast<bool>(events.warning));
  } catch (const std::system_error&) {
    // No thread to be had (a limit of processes): the table is scanned here.
    return scanTable(fs, tableFile, reading, events);
  }
  ahead->replay(events);
}

}  // namespace batch
