#include "batch/table_source.h"

#include <algorithm>

#include "batch/text.h"
#include "core/number_rule.h"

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
  const core::NumberScan scan = core::scanNumber(text);
  if (!scan.plain || scan.fault) return std::nullopt;
  return core::toSingle(scan.value);
}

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

std::string_view trimmedField(std::string_view field) { return trimmed(field); }

// A field holds a plain number, read by the program's own number rule.
std::optional<float> plainNumberValue(std::string_view field) { return numberValue(trimmed(field)); }

std::optional<int> itemOfHeader(std::string_view header) {
  header = trimmed(header);
  std::size_t start = header.size();
  while (start > 0 && header[start - 1] >= '0' && header[start - 1] <= '9') --start;
  const std::string_view digits = header.substr(start);
  if (digits.empty()) return std::nullopt;
  int number = 0;
  for (char c : digits) {
    number = number * 10 + (c - '0');
    if (number > core::ITEM_COUNT) return std::nullopt;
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

  std::array<std::vector<std::size_t>, core::ITEM_COUNT + 1> found;
  for (std::size_t column = 0; column < header.size(); ++column) {
    if (column == layout.subjectColumn) continue;
    if (std::optional<int> item = itemOfHeader(header[column])) found[*item].push_back(column);
  }
  std::vector<int> missing;
  std::string doubled;
  for (int item = 1; item <= core::ITEM_COUNT; ++item) {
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
  for (int item = 1; item <= core::ITEM_COUNT; ++item) {
    const std::string_view text = trimmed(fields[layout.itemColumns[item]]);
    const bool isMissing = text.empty() || text == "NA" || text == "." ||
                           std::find(missing.extra.begin(), missing.extra.end(), text) != missing.extra.end();
    if (isMissing) {
      row.sheet[item] = core::NULL_SCORE;
      continue;
    }
    const std::optional<float> value = numberValue(text);
    if (!value) {
      row.error = "item " + std::to_string(item) + ": \"" + terminalText(text) + "\" is not a number; not scored";
      return row;
    }
    row.sheet[item] = *value;
  }
  return row;
}

}  // namespace batch
