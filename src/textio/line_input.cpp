#include "textio/line_input.h"

#include <algorithm>

#include "textio/line_editor.h"
#include "textio/text_rules.h"

namespace textio {
namespace {

std::size_t skipBlanks(std::string_view line, std::size_t at) {
  while (at < line.size() && line[at] == ' ') ++at;
  return at;
}

}  // namespace

TextField readTextField(std::string_view line) {
  std::size_t at = skipBlanks(line, 0);
  std::string_view value;
  if (at < line.size() && line[at] == '"') {
    const std::size_t close = line.find('"', at + 1);
    // An unclosed quote runs to the end of the line.
    if (close == std::string_view::npos) return TextField{FieldStatus::Accepted, std::string(line.substr(at + 1))};
    value = line.substr(at + 1, close - at - 1);
    at = close + 1;
  } else {
    const std::size_t end = std::min(line.find(',', at), line.size());
    value = line.substr(at, end - at);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    at = end;
  }
  if (skipBlanks(line, at) != line.size()) return TextField{FieldStatus::Malformed, {}};
  return TextField{FieldStatus::Accepted, std::string(value)};
}

NumberField readNumberField(std::string_view line) {
  const NumberReading reading = textToNumber(line);
  if (reading.failure) return NumberField{FieldStatus::Failed, 0, reading.failure};
  if (skipBlanks(line, reading.end) != line.size()) return NumberField{FieldStatus::Malformed, 0, {}};
  const std::optional<float> single = toSingle(reading.value);
  if (!single) return NumberField{FieldStatus::Failed, 0, Failure::Overflow};
  return NumberField{FieldStatus::Accepted, *single, {}};
}

LineInput::LineInput(TextConsole& console, platform::KeySource& keys) : console_(console), keys_(keys) {}

std::string LineInput::promptText(std::string_view prompt) {
  for (;;) {
    TextField field = readTextField(readLine(std::string(prompt) + "? "));
    if (field.status == FieldStatus::Accepted) return field.value;
    refuse(std::nullopt);
  }
}

float LineInput::promptNumber(std::string_view prompt) {
  for (;;) {
    NumberField field = readNumberField(readLine(std::string(prompt) + "? "));
    if (field.status == FieldStatus::Accepted) return field.value;
    refuse(field.failure);
  }
}

std::string LineInput::promptLine(std::string_view prompt) { return readLine(prompt); }

// The prompt simply wraps at the right edge: no fit rule moves it to a new row.
std::string LineInput::readLine(std::string_view prompt) {
  console_.writeText(prompt);
  std::string line = editLine(console_, keys_);
  console_.writeLineEnd();
  return line;
}

// An empty row after the typed line, the conversion's failure if there was
// one, and "Redo from start"; the caller then asks again on the next row.
void LineInput::refuse(std::optional<Failure> failure) {
  console_.writeLineEnd();
  if (failure) {
    console_.writeText(failureText(*failure));
    console_.writeLineEnd();
  }
  console_.writeText("Redo from start");
  console_.writeLineEnd();
}

}  // namespace textio
