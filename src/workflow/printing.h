#pragma once
// Shorthands for the lines the steps print.

#include <string_view>

#include "textio/output.h"

namespace workflow {

/// A text followed by a line end.
inline void printLine(textio::OutputChannel& channel, std::string_view text) {
  textio::printText(channel, text, textio::PrintSeparator::LineEnd);
}

/// A text with nothing after it: the line goes on.
inline void printPart(textio::OutputChannel& channel, std::string_view text) {
  textio::printText(channel, text, textio::PrintSeparator::None);
}

/// A line end alone: an empty line, or the end of the line begun.
inline void printEmptyLine(textio::OutputChannel& channel) { printLine(channel, ""); }

}  // namespace workflow
