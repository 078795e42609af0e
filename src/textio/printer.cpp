#include "textio/printer.h"

#include <csignal>
#include <utility>

#include "textio/failure.h"

namespace textio {
namespace {

constexpr uint8_t BACKSPACE = 8;
constexpr uint8_t LINE_FEED = 10;
constexpr uint8_t CARRIAGE_RETURN = 13;
constexpr uint8_t FIRST_PRINTABLE = 32;

// Bytes are handed to the spooler a line (or this many bytes) at a time.
constexpr std::size_t BLOCK_SIZE = 512;

// An lp that could not run or knows no printer leaves the device unavailable;
// one that stalls is a device not ready; any other refusal is a fault of the device.
Failure failureOf(platform::SpoolStatus status) {
  switch (status) {
    case platform::SpoolStatus::NotStarted:
    case platform::SpoolStatus::NoDestination: return Failure::DeviceUnavailable;
    case platform::SpoolStatus::TimedOut: return Failure::DeviceTimeout;
    default: return Failure::DeviceIoError;
  }
}

}  // namespace

PrinterChannel::PrinterChannel(platform::Spooler& spooler, std::function<void()> beforeDeviceWork)
    : spooler_(spooler), beforeDeviceWork_(std::move(beforeDeviceWork)) {}

void PrinterChannel::failWith(platform::SpoolStatus status) {
  // A signal that ends the program came while the spooler was waited for: its ending.
  if (status == platform::SpoolStatus::Interrupted) {
    const int signal = spooler_.interruptingSignal();
    if (signal == SIGINT) breakProgram();
    throw TerminationRequest{signal};
  }
  failProgram(failureOf(status));
}

PrinterChannel::~PrinterChannel() {
  if (!deviceHeld_) return;
  if (spooler_.writeJob(job_, pending_) == platform::SpoolStatus::Ok) spooler_.finishJob(job_);
}

void PrinterChannel::writeText(std::string_view text) {
  for (char c : text) writeByte(static_cast<uint8_t>(c));
}

void PrinterChannel::writeLineEnd() {
  writeByte(CARRIAGE_RETURN);
  writeByte(LINE_FEED, true);
}

void PrinterChannel::writeByte(uint8_t byte, bool lineEnd) {
  if (!deviceHeld_) takeDevice();

  if (byte >= FIRST_PRINTABLE) {
    ++column_;
  } else if (byte == CARRIAGE_RETURN) {
    column_ = 1;
  } else if (byte == BACKSPACE && column_ > 1) {
    --column_;
  }

  // The CR already brought its LF along.
  const bool dropped = byte == LINE_FEED && lineEnd && afterCarriageReturn_;
  if (!dropped) send(byte);

  afterCarriageReturn_ = byte == CARRIAGE_RETURN;
  if (afterCarriageReturn_) send(LINE_FEED);

  // The 80th printable byte of a line breaks it at once.
  if (byte >= FIRST_PRINTABLE && column_ == PRINTER_COLUMNS + 1) writeByte(CARRIAGE_RETURN);
}

void PrinterChannel::releasePrinter() {
  if (!deviceHeld_) return;
  // Held no longer, whatever the spooler says: a refusal is reported once.
  deviceHeld_ = false;
  std::string bytes;
  bytes.swap(pending_);
  beforeDeviceWork();
  if (auto written = spooler_.writeJob(job_, bytes); written != platform::SpoolStatus::Ok) failWith(written);
  if (auto finished = spooler_.finishJob(job_); finished != platform::SpoolStatus::Ok) failWith(finished);
}

void PrinterChannel::takeDevice() {
  beforeDeviceWork();
  const platform::JobStart started = spooler_.startJob();
  if (started.status != platform::SpoolStatus::Ok) failWith(started.status);
  job_ = started.job;
  deviceHeld_ = true;
}

void PrinterChannel::send(uint8_t byte) {
  pending_.push_back(static_cast<char>(byte));
  if (byte == LINE_FEED || pending_.size() >= BLOCK_SIZE) flush();
}

void PrinterChannel::flush() {
  beforeDeviceWork();
  const platform::SpoolStatus written = spooler_.writeJob(job_, pending_);
  pending_.clear();
  if (written != platform::SpoolStatus::Ok) {
    // The job is over on the spooler's side: the next byte starts a new one.
    deviceHeld_ = false;
    failWith(written);
  }
}

}  // namespace textio
