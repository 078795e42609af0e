#pragma once
// The texts of the companion's output: numbers as the shortest decimal that
// reads back as the same single, names as UTF-8, and the quoting of CSV and JSON.

#include <optional>
#include <string>
#include <string_view>

#include "core/number_text.h"

namespace batch {

using core::appendShortest;
using core::shortestNumber;

/// The value rounded to the given decimals ("2.00").
std::string fixedNumber(float value, int decimals);

/// A name as UTF-8: kept when it is valid UTF-8, else each byte read as code page 437.
std::string utf8Text(std::string_view bytes);

/// A name as it may reach a terminal: UTF-8 (as utf8Text) with every control
/// character shown as its code page 437 glyph, so that no byte of it steers the terminal.
std::string terminalText(std::string_view bytes);

/// The text with blanks before it (padLeft) or after it (padRight) up to width
/// bytes; a longer text as it is.
std::string padLeft(std::string_view text, std::size_t width);
std::string padRight(std::string_view text, std::size_t width);

/// The value with two decimals ("2.00"), or "n/a" without one.
std::string fixedOrNone(std::optional<float> value);

/// How many characters of a damaged item a message quotes.
inline constexpr std::size_t EXCERPT_LENGTH = 40;

/// A damaged item's text as a message quotes it: its first EXCERPT_LENGTH
/// characters (then "..."), as UTF-8 (as utf8Text), each control character and
/// the backslash escaped ("\x1B", "\r", "\n", "\t", "\\"), so that a message
/// neither carries a file's contents nor steers a terminal.
std::string excerpt(std::string_view bytes);

/// A CSV text field: UTF-8 with every control character but a tab, a line feed
/// and a CR before one replaced by U+FFFD (so that printing the file cannot
/// steer a terminal), a leading "'" when it begins with "=", "+", "-", "@", a
/// tab or a CR (so that no spreadsheet runs it as a formula), and quoted when it holds
/// a comma, a quote or a line end. replaced, when given, counts the replacements.
std::string csvTextField(std::string_view bytes, std::size_t* replaced = nullptr);
/// csvTextField appended to out.
void appendCsvText(std::string& out, std::string_view bytes, std::size_t* replaced = nullptr);

/// A text field as csvTextField guarded it, with the leading "'" before "=",
/// "+", "-", "@", a tab or a CR taken off again.
std::string_view unguardedField(std::string_view field);

/// A CSV number field: the shortest number, or empty for no value.
std::string csvNumberField(std::optional<float> value);

/// A JSON string of the name, as UTF-8, quoted and escaped.
std::string jsonString(std::string_view bytes);

/// A JSON number of the value, or null.
std::string jsonNumber(std::optional<float> value);
/// jsonNumber appended to out.
void appendJsonNumber(std::string& out, std::optional<float> value);

/// Text made safe for HTML element text and quoted attributes: & < > " ' as
/// character references, control characters as their code page 437 glyphs,
/// bytes that are no UTF-8 as U+FFFD.
std::string htmlText(std::string_view bytes);

}  // namespace batch
