#pragma once
// The host's print spooler, through which the printer "LPT1" is reached: one
// print job per printed set, its bytes handed over when the job is finished.

#include <memory>
#include <string_view>

namespace platform {

/// How a spooler operation went.
enum class SpoolStatus {
  Ok,
  NotStarted,     ///< the spooler could not be found or started
  NoDestination,  ///< the spooler ran but knows no printer to send the job to
  Refused,        ///< the spooler ended with a failure status or was killed
  WriteFailed,    ///< the bytes could not be handed to the spooler
  TimedOut,       ///< the spooler made no progress for SPOOLER_STALL_LIMIT_MS: it was stopped
  Interrupted,    ///< a signal that ends the program came during the wait: the spooler was stopped
};

/// How long a wait on the spooler goes on without progress (bytes taken,
/// messages said, the spooler's end) before the job is given up.
inline constexpr int SPOOLER_STALL_LIMIT_MS = 30000;

/// One print job that is open; valid between startJob and the end of the job.
struct PrintJob {
  int id = -1;  ///< the spooler's own number for the job
};

/// What startJob gives: the job, or why there is none.
struct JobStart {
  PrintJob job;                         ///< valid only when status is Ok
  SpoolStatus status = SpoolStatus::Ok; ///< Ok or NotStarted
};

/// The print spooler. A job whose write fails is over: it needs no finishJob.
class Spooler {
 public:
  virtual ~Spooler() = default;
  /// Opens a new job on the default destination.
  virtual JobStart startJob() = 0;
  /// Hands bytes to the job; on a failure the job is over.
  virtual SpoolStatus writeJob(PrintJob job, std::string_view bytes) = 0;
  /// Ends the job's input and waits for the spooler to accept or refuse it.
  virtual SpoolStatus finishJob(PrintJob job) = 0;
  /// The signal that made the last operation Interrupted (SIGINT, SIGTERM, ...).
  virtual int interruptingSignal() const { return 0; }
};

/// The host's spooler: the `lp` command found on the PATH, its messages kept
/// off the screen. Every wait on it ends after stallLimitMs without progress,
/// and when a signal that ends the program comes (the break included); an
/// lp given up is killed, with everything it started.
std::unique_ptr<Spooler> makePosixSpooler(int stallLimitMs = SPOOLER_STALL_LIMIT_MS);

}  // namespace platform
