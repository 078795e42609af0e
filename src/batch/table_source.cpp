/*
 * Turns the header of a wide answer table into a column layout, then each data row into a sheet of
 * answers indexed by item number. A layout must be read first, since the row reader takes its
 * field positions from it and checks only the number of fields. Cell text is trimmed, compared
 * with the missing markers and then read as a number, by a quick exact path for short decimals or
 * else by the general number rule. Failures come back as text, so a caller tests the error before
 * using the sheet.
 */
#include "batch/table_source.h"

#include <algorithm>
#include <cstdint>

#include "batch/response_reader.h"
#include "batch/text.h"
#include "textio/text_rules.h"

namespace batch {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  std::size_t start = 0, end = text.size();
  while (start < end && isBlank(text[start])) ++start;
  while (end > start && isBlank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

// The value of a trimmed field that holds a plain number; empty otherwise.
std::optional<float> numberValue(std::string_view text) {
  // No value here is not yet a refusal: simpleDecimal also gives up on text it cannot settle
  // exactly, such as 16 significant digits, and the general rule below decides.
  if (const std::optional<double> simple = simpleDecimal(text)) return textio::toSingle(*simple);
  if (!isPlainNumber(text)) return std::nullopt;
  const textio::NumberReading reading = textio::textToNumber(text);
  if (reading.failure || reading.end != text.size()) return std::nullopt;
  return textio::toSingle(reading.value);
}

// Only the first text is folded, so the second must already be in lower case: "ID" matches "id",
// but a capital in the second never matches.
bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

std::string numberList(const std::vector<int>& numbers) {
  std::string text;
  for (int n : numbers) text += (text.empty() ? "" : " ") + std::to_string(n);
  return text;
}

}  // namespace

// Gathers the digits as one whole number and counts those after the point: "-2.50" gives 250 with
// two decimals, so 250 / 100, negated to -2.5. An exponent, a blank or a second point gives no
// value.
std::optional<double> simpleDecimal(std::string_view text) {
  static constexpr double POWERS[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  uint64_t digits = 0;
  int count = 0, decimals = 0;
  bool point = false, seen = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      // Leading zeros are not significant.
      if ((digits != 0 || c != '0') && ++count > 15) return std::nullopt;
      seen = true;
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      if (point) ++decimals;
    } else {
      return std::nullopt;
    }
  }
  // Leading zeros escape the limit of 15 digits but still count as decimals, so this bound is what
  // keeps the index inside POWERS, whose last entry is 1e22.
  if (!seen || decimals > 22) return std::nullopt;
  // Both operands are exact doubles, so the one division rounds correctly.
  const double value = static_cast<double>(digits) / POWERS[decimals];
  return negative ? -value : value;  // "-0" is -0, as the number rule reads it
}

std::string_view trimmedField(std::string_view field) { return trimmed(field); }

// A field holds a plain number, read by the program's own number rule.
std::optional<float> plainNumberValue(std::string_view field) { return numberValue(trimmed(field)); }

// Takes only the run of digits at the end: "SCL90_01" gives 1, because the underscore ends the
// run, while "scl90" gives 90 and "q0" gives nothing.
std::optional<int> itemOfHeader(std::string_view header) {
  header = trimmed(header);
  std::size_t start = header.size();
  while (start > 0 && header[start - 1] >= '0' && header[start - 1] <= '9') --start;
  const std::string_view digits = header.substr(start);
  if (digits.empty()) return std::nullopt;
  int number = 0;
  for (char c : digits) {
    number = number * 10 + (c - '0');
    // Leaving at the first value past the limit keeps a long run of digits from overflowing the
    // int: "2024" ends at 202.
    if (number > workflow::ITEM_COUNT) return std::nullopt;
  }
  if (number < 1) return std::nullopt;
  return number;
}

LayoutReading readTableLayout(const std::vector<std::string>& header) {
  LayoutReading reading;
  TableLayout layout;
  layout.columns = header.size();
  std::optional<std::size_t> named;
  for (std::size_t column = 0; column < header.size() && !named; ++column) {
    const std::string_view name = trimmed(header[column]);
    if (equalsIgnoringCase(name, "id") || equalsIgnoringCase(name, "subject") || equalsIgnoringCase(name, "code"))
      named = column;
  }
  layout.subjectColumn = named.value_or(0);

  std::array<std::vector<std::size_t>, workflow::ITEM_COUNT + 1> found;
  for (std::size_t column = 0; column < header.size(); ++column) {
    // The subject column is skipped even if its name ends in digits; otherwise a first column
    // "patient1", taken by default, would count as a column for item 1.
    if (column == layout.subjectColumn) continue;
    if (std::optional<int> item = itemOfHeader(header[column])) found[*item].push_back(column);
  }
  std::vector<int> missing;
  std::string doubled;
  for (int item = 1; item <= workflow::ITEM_COUNT; ++item) {
    if (found[item].empty()) missing.push_back(item);
    if (found[item].size() > 1) {
      doubled += doubled.empty() ? "" : "; ";
      doubled += "item " + std::to_string(item) + " is in more than one column:";
      for (std::size_t column : found[item])
        doubled += " \"" + terminalText(header[column]) + "\" (column " + std::to_string(column + 1) + ")";
    }
    if (!found[item].empty()) layout.itemColumns[item] = found[item].front();
  }
  if (!missing.empty() || !doubled.empty()) {
    std::string error = "the header does not name each of the 90 items once";
    if (!missing.empty()) error += "; no column for item" + std::string(missing.size() > 1 ? "s " : " ") + numberList(missing);
    if (!doubled.empty()) error += "; " + doubled;
    reading.error = error + "; table not read";
    return reading;
  }
  reading.layout = layout;
  return reading;
}

RowReading readTableRow(const TableLayout& layout, const std::vector<std::string>& fields,
                        const MissingMarkers& missing) {
  RowReading row;
  if (fields.size() != layout.columns) {
    row.subject = fields.size() > layout.subjectColumn ? fields[layout.subjectColumn] : std::string();
    row.error = std::to_string(fields.size()) + " fields where the header has " + std::to_string(layout.columns) +
                "; not scored";
    return row;
  }
  row.subject = fields[layout.subjectColumn];
  // Without --missing, a field of one digit is that answer: no blank to trim,
  // no mark of an unanswered item, the number rule's value.
  const bool digitsAreAnswers = missing.extra.empty();
  for (int item = 1; item <= workflow::ITEM_COUNT; ++item) {
    const std::string& field = fields[layout.itemColumns[item]];
    // An extra marker can itself be a digit: with "9" added, this shortcut would store 9 where the
    // marker search below stores NULL_SCORE.
    if (digitsAreAnswers && field.size() == 1 && field[0] >= '0' && field[0] <= '9') {
      row.sheet[item] = static_cast<float>(field[0] - '0');
      continue;
    }
    const std::string_view text = trimmed(field);
    // Markers match exactly, case included. They are tried before the number reading, which would
    // refuse an empty field or a lone point and so reject the whole row.
    const bool isMissing = text.empty() || text == "NA" || text == "." ||
                           std::find(missing.extra.begin(), missing.extra.end(), text) != missing.extra.end();
    if (isMissing) {
      row.sheet[item] = workflow::NULL_SCORE;
      continue;
    }
    const std::optional<float> value = numberValue(text);
    if (!value) {
      // The first unreadable field ends the row with the later items unread, so the sheet is
      // complete only when error is empty.
      row.error = "item " + std::to_string(item) + ": \"" + excerpt(text) + "\" is not a number; not scored";
      return row;
    }
    row.sheet[item] = *value;
  }
  return row;
}

}  // namespace batch
