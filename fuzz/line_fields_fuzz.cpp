// The field rules of the prompted forms over an arbitrary typed line, and the
// three prompts themselves with that line typed at the keyboard.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/display.h"
#include "support/scripted_keys.h"
#include "textio/line_editor.h"
#include "textio/line_input.h"
#include "textio/text_console.h"
#include "textio/text_rules.h"

using fuzzing::check;

namespace {

// Drops whatever is presented, since runPrompt looks at the Display itself afterwards. The
// using-declaration keeps the base's other present overloads from being hidden by the override.
class NullSink : public platform::DisplaySink {
 public:
  using platform::DisplaySink::present;
  void present(const platform::Display&, std::string_view) override {}
};

// Tests the result against properties of the line itself, so the field rule is not written out a
// second time here.
void checkTextField(const std::string& line) {
  const textio::TextField field = textio::readTextField(line);
  if (field.status != textio::FieldStatus::Accepted) {
    check(field.status == textio::FieldStatus::Malformed, "a text field is accepted or malformed");
    check(field.value.empty(), "a refused line gives no value");
    return;
  }
  check(field.value.size() <= line.size(), "the value is part of the line");
  check(line.find(field.value) != std::string::npos, "the value stands in the line");
  // Only spaces are skipped, so a tab counts as the first character. A blank or empty line gives
  // npos, which must be ruled out before line[first] is read.
  const std::size_t first = line.find_first_not_of(' ');
  const bool quoted = first != std::string::npos && line[first] == '"';
  if (quoted) {
    check(field.value.find('"') == std::string::npos, "a quoted value holds no quote");
  } else {
    check(field.value.find(',') == std::string::npos, "an unquoted value holds no comma");
    // The empty case comes first because front() and back() may not be called on an empty string.
    check(field.value.empty() || (field.value.front() != ' ' && field.value.back() != ' '),
          "an unquoted value has no blanks at its ends");
  }
  // The value typed again between quotes comes back unchanged.
  if (field.value.find('"') == std::string::npos) {
    const textio::TextField again = textio::readTextField("\"" + field.value + "\"");
    check(again.status == textio::FieldStatus::Accepted && again.value == field.value, "quoted again, the same");
  }
}

// Reads the line through the field rule and through the bare number rule, then holds the status
// against the second reading. "12X" stops before the X, so it must be Malformed; "12 " leaves at
// most a blank and must be Accepted.
void checkNumberField(const std::string& line) {
  const textio::NumberField field = textio::readNumberField(line);
  const textio::NumberReading reading = textio::textToNumber(line);
  const bool onlyBlanksAfter = line.find_first_not_of(' ', reading.end) == std::string::npos;
  switch (field.status) {
    case textio::FieldStatus::Accepted:
      check(!reading.failure && onlyBlanksAfter, "accepted: read whole, no failure");
      check(std::isfinite(field.value), "accepted: a finite single");
      check(field.value == static_cast<float>(reading.value), "accepted: the reading rounded to single");
      break;
    case textio::FieldStatus::Malformed:
      // A failure in the reading outranks trailing text: such a line must come out as Failed, not
      // Malformed.
      check(!reading.failure && !onlyBlanksAfter, "malformed: text after the number");
      check(!field.failure, "malformed: no failure");
      break;
    case textio::FieldStatus::Failed:
      check(field.failure.has_value(), "failed: with a failure");
      check(*field.failure == textio::Failure::Overflow || *field.failure == textio::Failure::TypeMismatch,
            "failed: Overflow or Type mismatch");
      // The number may fit a double and still be too large for a single: 1E39 reads without
      // failure but exceeds FLT_MAX, about 3.4E38.
      if (!reading.failure) check(std::fabs(reading.value) > FLT_MAX, "failed without a reading failure: too large");
      break;
  }
}

// Whether the editor keeps every byte of the line as typed: no control key.
bool typedAsIs(const std::string& line) {
  if (line.size() > textio::LINE_LIMIT) return false;
  for (char c : line) {
    // Where char is signed, byte 0xE9 would be -23 and pass for a control key; the cast makes it
    // 233.
    const auto code = static_cast<unsigned char>(c);
    if (code < 32) return false;
  }
  return true;
}

// Runs one prompt with the line and Enter typed, then an empty line for a
// refusal; a break, the end of the keys or a failure of the program are its
// own endings.
template <typename Prompt>
void runPrompt(const std::string& line, Prompt prompt) {
  platform::Display display(25, 80);
  NullSink sink;
  textio::TextConsole console(display, sink);
  testing_support::ScriptedKeys keys;
  keys.type(line).type("\r").type("\r");
  textio::LineInput input(console, keys);
  try {
    prompt(input);
  } catch (const textio::FatalFailure& fatal) {
    check(fatal.failure == textio::Failure::InputPastEndOfFile, "a prompt fails only when the keys run out");
  } catch (const textio::BreakRequest&) {
    check(line.find('\x03') != std::string::npos, "a break only from Ctrl-C");
  }
  // Rows count from 1, so with 25 rows the cursor must end in 1 to 24. This is checked after a
  // caught failure or break too.
  check(display.cursorRow >= 1 && display.cursorRow < display.rows, "the cursor stays in the text window");
  if (!console.functionKeyLine())
    check(display.rowText(display.rows) == std::string(80, ' '), "the bottom row stays blank");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  checkTextField(line);
  checkNumberField(line);
  // Lines between one and two limits still reach the prompts, but asIs is false for them, so only
  // the endings, cursor and bottom row are checked.
  if (size > 2 * textio::LINE_LIMIT) return 0;

  const bool asIs = typedAsIs(line);
  const textio::TextField text = textio::readTextField(line);
  runPrompt(line, [&](textio::LineInput& input) {
    const std::string value = input.promptText("NAME");
    // A refused line is followed by the empty line runPrompt types, hence the expected "".
    if (asIs) check(value == (text.status == textio::FieldStatus::Accepted ? text.value : ""), "promptText");
  });
  const textio::NumberField number = textio::readNumberField(line);
  runPrompt(line, [&](textio::LineInput& input) {
    const float value = input.promptNumber("ITEM #");
    if (asIs) {
      const float expected = number.status == textio::FieldStatus::Accepted ? number.value : 0.0f;
      // Compares bit patterns, so -0 and 0 differ here, unlike the == in checkNumberField.
      check(std::memcmp(&value, &expected, sizeof value) == 0, "promptNumber");
    }
  });
  runPrompt(line, [&](textio::LineInput& input) {
    const std::string value = input.promptLine("HIT ENTER");
    // No field rule applies here: quotes, commas and blanks at the ends must all come back.
    if (asIs) check(value == line, "promptLine gives the line as typed");
  });
  return 0;
}
