#pragma once
// The printer "LPT1" as an output channel: the device taken at the first byte,
// the automatic break after the 80th printable byte of a line, and the release
// that hands the printed set over to the spooler.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/spooler.h"
#include "textio/output.h"

namespace textio {

/// Characters per printed line.
inline constexpr int PRINTER_COLUMNS = 80;

/// The printer channel. Every byte reaches the printer unchanged; nothing but
/// the printed bytes is ever sent.
class PrinterChannel : public OutputChannel {
 public:
  /// A channel that prints through the spooler; the device is not yet taken.
  /// beforeDeviceWork runs before every hand-over to the spooler (which can
  /// fail or wait), so that the screen's output comes out before it.
  explicit PrinterChannel(platform::Spooler& spooler, std::function<void()> beforeDeviceWork = {});
  /// Hands over a job still open, quietly: nothing printed is lost.
  ~PrinterChannel() override;
  PrinterChannel(const PrinterChannel&) = delete;
  PrinterChannel& operator=(const PrinterChannel&) = delete;

  int lineWidth() const override { return PRINTER_COLUMNS; }
  /// 1 to 80: where the next printable byte goes.
  int column() const override { return column_; }
  /// Writes each byte of the text by writeByte.
  void writeText(std::string_view text) override;
  /// Writes CR and then LF as a line end: the printer gets CR LF once.
  void writeLineEnd() override;

  /// Writes one byte by the printer's steps, taking the device first if it is
  /// not held; `lineEnd` marks the LF of a line end, dropped right after a CR.
  void writeByte(uint8_t byte, bool lineEnd = false);
  /// Releases the device if it is held, sending nothing; the spooler's
  /// refusal of the job ends the program.
  void releasePrinter();

  /// Whether the device is held.
  bool deviceHeld() const { return deviceHeld_; }
  /// Whether the last byte written was CR.
  bool afterCarriageReturn() const { return afterCarriageReturn_; }

 private:
  [[noreturn]] void failWith(platform::SpoolStatus status);
  void takeDevice();
  void send(uint8_t byte);
  void flush();

  void beforeDeviceWork() {
    if (beforeDeviceWork_) beforeDeviceWork_();
  }

  platform::Spooler& spooler_;
  std::function<void()> beforeDeviceWork_;
  platform::PrintJob job_;
  bool deviceHeld_ = false;
  int column_ = 1;
  bool afterCarriageReturn_ = false;
  std::string pending_;  // bytes sent but not yet written to the spooler
};

}  // namespace textio
