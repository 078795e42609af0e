#pragma once
// The prompted inputs: a prompt, one line typed with the line editor, and the
// field rules that turn the line into a text or a number.

#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard.h"
#include "textio/failure.h"
#include "textio/text_console.h"

namespace textio {

/// How a typed line fared as one field.
enum class FieldStatus {
  Accepted,   ///< exactly one well-formed field, nothing but blanks after it
  Malformed,  ///< a second field, text after the field, a number that is not one
  Failed,     ///< the number's conversion failed; the failure tells which
};

/// A line read as one text value.
struct TextField {
  FieldStatus status = FieldStatus::Accepted;
  std::string value;  ///< the text, when accepted
};

/// A line read as one number value.
struct NumberField {
  FieldStatus status = FieldStatus::Accepted;
  float value = 0;                 ///< the number rounded to single precision, when accepted
  std::optional<Failure> failure;  ///< Overflow or TypeMismatch, when Failed
};

/// Reads a typed line as one text value: a quoted text, or the text up to a
/// comma without its trailing blanks.
TextField readTextField(std::string_view line);

/// Reads a typed line as one number value by the text-to-number rule; only
/// blanks may follow the number.
NumberField readNumberField(std::string_view line);

/// The keyboard reader of the workflow: each form shows its prompt where the
/// cursor stands and asks again until a line fits.
class LineInput {
 public:
  LineInput(TextConsole& console, platform::KeySource& keys);

  /// Shows the prompt and "? ", and returns one text value.
  std::string promptText(std::string_view prompt);
  /// Shows the prompt and "? ", and returns one single-precision number.
  float promptNumber(std::string_view prompt);
  /// Shows the prompt and returns the whole line exactly as typed.
  std::string promptLine(std::string_view prompt);

 private:
  std::string readLine(std::string_view prompt);
  void refuse(std::optional<Failure> failure);

  TextConsole& console_;
  platform::KeySource& keys_;
};

}  // namespace textio
