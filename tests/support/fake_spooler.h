#pragma once
// A print spooler that keeps each job's bytes in memory, for tests.

#include <string>
#include <string_view>
#include <vector>

#include "platform/spooler.h"

namespace testing_support {

/// Records jobs as strings; each operation can be told to fail.
class FakeSpooler : public platform::Spooler {
 public:
  struct RecordedJob {
    std::string bytes;        ///< everything written to the job
    int writes = 0;           ///< writeJob calls that carried bytes
    bool finished = false;    ///< whether finishJob was called
  };

  platform::SpoolStatus startStatus = platform::SpoolStatus::Ok;   ///< what startJob gives
  platform::SpoolStatus writeStatus = platform::SpoolStatus::Ok;   ///< what a writeJob with bytes gives
  platform::SpoolStatus finishStatus = platform::SpoolStatus::Ok;  ///< what finishJob gives
  int interruption = 0;           ///< the signal an Interrupted status tells of
  std::vector<RecordedJob> jobs;  ///< every job started, in order
  int starts = 0;                 ///< startJob calls, failed ones included

  platform::JobStart startJob() override {
    ++starts;
    if (startStatus != platform::SpoolStatus::Ok) return {{}, startStatus};
    jobs.push_back({});
    return {platform::PrintJob{static_cast<int>(jobs.size()) - 1}, platform::SpoolStatus::Ok};
  }

  platform::SpoolStatus writeJob(platform::PrintJob job, std::string_view bytes) override {
    RecordedJob& recorded = jobs.at(static_cast<std::size_t>(job.id));
    if (recorded.finished) return platform::SpoolStatus::WriteFailed;
    if (bytes.empty()) return platform::SpoolStatus::Ok;
    if (writeStatus != platform::SpoolStatus::Ok) {
      recorded.finished = true;  // a failed write ends the job
      return writeStatus;
    }
    recorded.bytes.append(bytes);
    ++recorded.writes;
    return platform::SpoolStatus::Ok;
  }

  platform::SpoolStatus finishJob(platform::PrintJob job) override {
    RecordedJob& recorded = jobs.at(static_cast<std::size_t>(job.id));
    recorded.finished = true;
    return finishStatus;
  }

  int interruptingSignal() const override { return interruption; }

  /// The bytes of every job, one after another.
  std::string allBytes() const {
    std::string all;
    for (const auto& job : jobs) all += job.bytes;
    return all;
  }
};

}  // namespace testing_support
