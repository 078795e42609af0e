#include "textio/output.h"

#include <string>

#include "core/number_text.h"

namespace textio {
namespace {

// An item that would end past the line's last column goes to a fresh line,
// unless the line is fresh already: then it simply runs on.
void applyFitRule(OutputChannel& channel, std::size_t length) {
  const int width = channel.lineWidth();
  const int column = channel.column();
  if (width == 0 || column == 1) return;
  if (static_cast<long>(length) > width - column + 1) channel.writeLineEnd();
}

void applyZoneMove(OutputChannel& channel) {
  const int width = channel.lineWidth();
  const int column = channel.column();
  const int nextZone = ((column - 1) / PRINT_ZONE_WIDTH + 1) * PRINT_ZONE_WIDTH + 1;
  if (width != 0 && nextZone + PRINT_ZONE_WIDTH - 1 > width) {
    channel.writeLineEnd();
    return;
  }
  channel.writeText(std::string(static_cast<std::size_t>(nextZone - column), ' '));
}

}  // namespace

void printText(OutputChannel& channel, std::string_view text, PrintSeparator separator) {
  applyFitRule(channel, text.size());
  channel.writeText(text);
  switch (separator) {
    case PrintSeparator::None: break;
    case PrintSeparator::Zone: applyZoneMove(channel); break;
    case PrintSeparator::LineEnd: channel.writeLineEnd(); break;
  }
}

void printNumber(OutputChannel& channel, float value, PrintSeparator separator) {
  printText(channel, core::formatNumberText(value), separator);
}

void printWithTemplate(OutputChannel& channel, NumberTemplate numberTemplate, float value) {
  channel.writeText(core::templateText(numberTemplate, value));
  channel.writeLineEnd();
}

}  // namespace textio
