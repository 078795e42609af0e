/*
 * Reads numbers through the core scanner and turns its faults into program failures, which are
 * either handed back to the caller or end the program.
 */
#include "textio/text_rules.h"

namespace textio {

Failure numberFailure(core::NumberFault fault) {
  // Every fault but overflow becomes TypeMismatch, including any kind added to the core later.
  return fault == core::NumberFault::Overflow ? Failure::Overflow : Failure::TypeMismatch;
}

NumberReading textToNumber(std::string_view text) {
  const core::NumberScan scan = core::scanNumber(text);
  NumberReading reading{scan.value, scan.end, scan.hasDigits, std::nullopt};
  if (scan.fault) reading.failure = numberFailure(*scan.fault);
  return reading;
}

double textToNumberOrFail(std::string_view text, std::source_location where) {
  NumberReading reading = textToNumber(text);
  if (reading.failure) failProgram(*reading.failure, where);
  return reading.value;
}

bool answersYes(std::string_view answer) {
  return !answer.empty() && (answer.front() == 'Y' || answer.front() == 'y');
}

}  // namespace textio
