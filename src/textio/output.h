#pragma once
// Output channels and the rules by which print items are placed on them: the
// fit rule, the print zones and the line end.

#include <string_view>

namespace textio {

/// Columns of one print zone; zones start at columns 1, 15, 29, 43, ...
inline constexpr int PRINT_ZONE_WIDTH = 14;

/// A format text of literal characters and one two-place field "##": " (##)".
using NumberTemplate = std::string_view;

/// What follows a print item.
enum class PrintSeparator {
  None,     ///< the next item continues right after it
  Zone,     ///< a move to the start of the next print zone
  LineEnd,  ///< the channel's line end
};

/// One output destination: the screen, the printer or a text file.
class OutputChannel {
 public:
  virtual ~OutputChannel() = default;
  /// Characters per line; 0 for a channel without a line width.
  virtual int lineWidth() const = 0;
  /// The 1-based column where the next character goes.
  virtual int column() const = 0;
  /// Writes characters one after another from the column, with no fit rule.
  virtual void writeText(std::string_view text) = 0;
  /// Writes the channel's line end; the column becomes 1.
  virtual void writeLineEnd() = 0;
};

/// Places a text by the fit rule, writes it, then applies the separator.
void printText(OutputChannel& channel, std::string_view text, PrintSeparator separator);

/// printText of the value's NumberText.
void printNumber(OutputChannel& channel, float value, PrintSeparator separator);

/// Writes a number template with the value in its "##" field, then a line end;
/// the template is not subject to the fit rule.
void printWithTemplate(OutputChannel& channel, NumberTemplate numberTemplate, float value);

}  // namespace textio
