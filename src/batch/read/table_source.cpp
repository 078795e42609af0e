#include "batch/read/table_source.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "batch/read/table_bytes.h"
#include "batch/common/text.h"
#include "core/ascii.h"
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

using core::equalsIgnoringCase;

std::string numberList(const std::vector<int>& numbers) {
  std::string text;
  for (int n : numbers) text += (text.empty() ? "" : " ") + std::to_string(n);
  return text;
}

}  // namespace

std::string_view trimmedField(std::string_view field) { return trimmed(field); }

std::string isoDateOf(std::string_view field) {
  const std::string_view v = trimmed(field);
  auto digits = [&](std::size_t from, std::size_t count) {
    if (v.size() < from + count) return false;
    for (std::size_t i = from; i < from + count; ++i)
      if (v[i] < '0' || v[i] > '9') return false;
    return true;
  };
  if (!(digits(0, 4) && v.size() >= 10 && v[4] == '-' && digits(5, 2) && v[7] == '-' && digits(8, 2))) return {};
  const int month = (v[5] - '0') * 10 + (v[6] - '0'), day = (v[8] - '0') * 10 + (v[9] - '0');
  if (month < 1 || month > 12 || day < 1 || day > 31) return {};
  if (v.size() > 10 && v[10] != 'T' && v[10] != ' ') return {};
  return std::string(v.substr(0, 10));
}

// A field holds a plain number, read by the program's own number rule.
std::optional<float> plainNumberValue(std::string_view field) { return core::plainValue(trimmed(field)); }

std::optional<ItemName> itemName(std::string_view header) {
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
  return ItemName{itemPrefixOf(header.substr(0, start)), number};
}

std::string itemPrefixOf(std::string_view prefix) {
  prefix = trimmed(prefix);
  if (!prefix.empty() && (prefix.back() == '_' || prefix.back() == '.' || prefix.back() == '-'))
    prefix.remove_suffix(1);
  return core::lowerAsciiText(prefix);
}

namespace {

// The columns that one prefix gives each item.
struct PrefixColumns {
  std::string prefix;
  std::array<std::vector<std::size_t>, core::ITEM_COUNT + 1> columns;
  int distinct = 0;  // items with at least one column
  bool complete() const {
    for (int item = 1; item <= core::ITEM_COUNT; ++item)
      if (columns[item].size() != 1) return false;
    return true;
  }
};

std::string shownPrefix(const std::string& prefix) {
  return prefix.empty() ? "the bare numbers" : "\"" + terminalText(prefix) + "\"";
}

// The column of a name given on the command line: exact, else in any case.
std::optional<std::size_t> columnNamed(const std::vector<std::string>& header, std::string_view name) {
  for (std::size_t column = 0; column < header.size(); ++column)
    if (trimmed(header[column]) == name) return column;
  for (std::size_t column = 0; column < header.size(); ++column)
    if (equalsIgnoringCase(trimmed(header[column]), name)) return column;
  return std::nullopt;
}

std::string namesSeen(const std::vector<std::string>& header) {
  constexpr std::size_t SHOWN = 8;
  std::string text;
  for (std::size_t column = 0; column < header.size() && column < SHOWN; ++column) {
    std::string name = terminalText(header[column]);
    if (name.size() > 40) name = name.substr(0, 40) + "...";
    text += (column == 0 ? "\"" : ", \"") + name + "\"";
  }
  if (header.size() > SHOWN) text += " and " + std::to_string(header.size() - SHOWN) + " more";
  return text;
}

// The subject column that --id names, else the first named id, subject or
// code (empty: to be chosen once the items are placed); the error when --id names none.
std::string findSubjectColumn(const std::vector<std::string>& header, const ColumnChoice& choice,
                              std::optional<std::size_t>& subject) {
  if (!choice.idColumn.empty()) {
    subject = columnNamed(header, choice.idColumn);
    return subject ? "" : "no column \"" + terminalText(choice.idColumn) + "\" for --id";
  }
  for (std::size_t column = 0; column < header.size() && !subject; ++column) {
    const std::string_view name = trimmed(header[column]);
    if (equalsIgnoringCase(name, "id") || equalsIgnoringCase(name, "subject") || equalsIgnoringCase(name, "code"))
      subject = column;
  }
  return "";
}

// The candidates for the item columns, one per prefix, in the order of their first column.
std::vector<PrefixColumns> itemCandidates(const std::vector<std::string>& header,
                                          const std::optional<std::size_t>& subject) {
  std::vector<PrefixColumns> prefixes;
  for (std::size_t column = 0; column < header.size(); ++column) {
    if (subject && column == *subject) continue;
    const std::optional<ItemName> name = itemName(header[column]);
    if (!name) continue;
    auto found = std::find_if(prefixes.begin(), prefixes.end(),
                              [&](const PrefixColumns& p) { return p.prefix == name->prefix; });
    if (found == prefixes.end()) {
      prefixes.emplace_back();
      prefixes.back().prefix = name->prefix;
      found = prefixes.end() - 1;
    }
    if (found->columns[name->item].empty()) ++found->distinct;
    found->columns[name->item].push_back(column);
  }
  return prefixes;
}

// The candidate of --items, else the one that names all 90 items, else the
// first that looks meant (for its message); the error when there is none or two.
std::string chooseItemColumns(const std::vector<PrefixColumns>& prefixes, const std::vector<std::string>& header,
                              const ColumnChoice& choice, char separator, const PrefixColumns*& chosen) {
  if (choice.itemPrefix) {
    const std::string wanted = itemPrefixOf(*choice.itemPrefix);
    for (const PrefixColumns& p : prefixes)
      if (p.prefix == wanted) chosen = &p;
    return chosen ? "" : "no item columns named " + shownPrefix(wanted) + " for --items";
  }
  std::vector<const PrefixColumns*> complete;
  for (const PrefixColumns& p : prefixes)
    if (p.complete()) complete.push_back(&p);
  if (complete.size() > 1)
    return "both " + shownPrefix(complete[0]->prefix) + " and " + shownPrefix(complete[1]->prefix) +
           " name all 90 items; choose one with --items=PREFIX";
  if (complete.size() == 1) chosen = complete[0];
  for (const PrefixColumns& p : prefixes)
    if (!chosen && p.distinct >= 10) chosen = &p;  // the first set that looks meant, for its message
  // A header of one number is the first answer of a response file.
  const bool answers = header.size() == 1 && plainNumberValue(header[0]);
  if (!chosen)
    return "no columns name the 90 items (" +
           (separator == NO_SEPARATOR ? std::string() : "separator " + separatorName(separator) + "; ") +
           "the names seen: " + namesSeen(header) + ")" +
           (answers ? "; it looks like a response file: give it without --csv or --table" : "");
  return "";
}

// Places each item in the chosen columns; the error when one has no column or more than one.
std::string placeItems(const PrefixColumns& chosen, const std::vector<std::string>& header, TableLayout& layout) {
  std::vector<int> missing;
  std::string doubled;
  for (int item = 1; item <= core::ITEM_COUNT; ++item) {
    const std::vector<std::size_t>& columns = chosen.columns[item];
    if (columns.empty()) missing.push_back(item);
    if (columns.size() > 1) {
      doubled += doubled.empty() ? "" : "; ";
      doubled += "item " + std::to_string(item) + " is in more than one column:";
      for (std::size_t column : columns)
        doubled += " \"" + terminalText(header[column]) + "\" (column " + std::to_string(column + 1) + ")";
    }
    if (!columns.empty()) layout.itemColumns[item] = columns.front();
  }
  if (missing.empty() && doubled.empty()) return "";
  std::string error = "the header does not name each of the 90 items once";
  if (!chosen.prefix.empty()) error += " (columns " + shownPrefix(chosen.prefix) + ")";
  if (!missing.empty()) error += "; no column for item" + std::string(missing.size() > 1 ? "s " : " ") + numberList(missing);
  if (!doubled.empty()) error += "; " + doubled;
  return error;
}

// The item of each column, the run of items 1 to 90 side by side, and the
// subject column: the one found, else the first column of no item.
void indexItems(std::size_t columns, std::optional<std::size_t> subject, TableLayout& layout) {
  layout.itemOfColumn.assign(columns, 0);
  for (int item = 1; item <= core::ITEM_COUNT; ++item)
    layout.itemOfColumn[layout.itemColumns[item]] = static_cast<std::uint8_t>(item);
  bool inOrder = true;
  for (int item = 2; item <= core::ITEM_COUNT; ++item)
    inOrder = inOrder && layout.itemColumns[item] == layout.itemColumns[item - 1] + 1;
  if (inOrder) layout.itemRun = layout.itemColumns[1];
  for (std::size_t column = 0; column < columns && !subject; ++column)
    if (layout.itemOfColumn[column] == 0) subject = column;
  layout.subjectColumn = subject;
}

// The columns of --keep and --group-by, and the date column; the error when a named one is not there.
std::string placeDataColumns(const std::vector<std::string>& header, const ColumnChoice& choice, TableLayout& layout) {
  for (const std::string& name : choice.keep) {
    const std::optional<std::size_t> column = columnNamed(header, name);
    if (!column) return "no column \"" + terminalText(name) + "\" for " + choice.keepOption;
    layout.keptColumns.push_back(*column);
  }
  if (!choice.groupColumn.empty()) {
    layout.groupColumn = columnNamed(header, choice.groupColumn);
    if (!layout.groupColumn) return "no column \"" + terminalText(choice.groupColumn) + "\" for --group-by";
  }
  // The administration's date, for the report: the column named date, when it is no item's.
  for (std::size_t column = 0; column < header.size() && !layout.dateColumn; ++column)
    if (layout.itemOfColumn[column] == 0 && equalsIgnoringCase(trimmed(header[column]), "date")) layout.dateColumn = column;
  return "";
}

}  // namespace

LayoutReading readTableLayout(const std::vector<std::string>& header, const ColumnChoice& choice, char separator) {
  LayoutReading reading;
  TableLayout layout;
  layout.columns = header.size();
  layout.separator = separator;
  std::optional<std::size_t> subject;
  std::string error = findSubjectColumn(header, choice, subject);
  std::vector<PrefixColumns> prefixes;
  const PrefixColumns* chosen = nullptr;
  if (error.empty()) {
    prefixes = itemCandidates(header, subject);
    error = chooseItemColumns(prefixes, header, choice, separator, chosen);
  }
  if (error.empty()) error = placeItems(*chosen, header, layout);
  if (error.empty()) {
    indexItems(header.size(), subject, layout);
    error = placeDataColumns(header, choice, layout);
  }
  if (!error.empty()) {
    reading.error = std::move(error) + "; table not read";
    return reading;
  }
  reading.layout = std::move(layout);
  return reading;
}

namespace {

// The value of an item's field by the whole rule (false when it is not a
// number): NULL_SCORE when it marks an unanswered item. The number rule's quick
// case comes first: a field of digits and a point ("2.00", "1.67") has no
// blank to trim and marks no unanswered item unless --missing names it. The
// value is no optional: one stored in parts and loaded whole stalls on the store.
bool itemValue(std::string_view field, bool decimalComma, const MissingMarkers& missing, float& value) {
  const auto marked = [&](std::string_view text) {
    return std::find(missing.extra.begin(), missing.extra.end(), text) != missing.extra.end();
  };
  const auto markedNumber = [&](float number) {
    return std::find(missing.numbers.begin(), missing.numbers.end(), number) != missing.numbers.end();
  };
  if (core::shortDecimalValue(field, value)) {
    if (missing.numbers.empty() || !markedNumber(value)) return true;
    value = core::NULL_SCORE;
    return true;
  }
  const std::string_view text = trimmed(field);
  if (text.empty() || text == "NA" || text == "." || marked(text)) {
    value = core::NULL_SCORE;
    return true;
  }
  std::optional<float> read;
  if (decimalComma && text.find(',') != std::string_view::npos) {
    // "2,5" from a spreadsheet that writes decimal commas.
    std::string pointed(text);
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    read = core::plainValue(pointed);
  } else {
    read = core::plainValue(text);
  }
  value = read && !markedNumber(*read) ? *read : core::NULL_SCORE;
  return read.has_value();
}

// The items (bit item - 1) whose fields the reading of digits left to the
// reading item by item.
struct OtherItems {
  std::uint64_t words[2] = {0, 0};
  void add(std::size_t index, std::uint64_t bits) { words[index / 64] |= bits << (index % 64); }
  bool none() const { return (words[0] | words[1]) == 0; }
};

// Reads the item fields of one digit or empty, field by field; every other
// item is noted.
OtherItems readDigitFields(const TableLayout& layout, const RowFields& fields, core::ScoreSheet& sheet) {
  // Everything the loop reads, in locals: a value stored into the sheet could
  // otherwise be taken to change them.
  const char* const bytes = fields.bytes.data();
  const std::uint32_t* const ends = fields.ends.data();
  const std::uint8_t* const itemOf = layout.itemOfColumn.data();
  const std::size_t columns = fields.size();
  OtherItems other;
  std::uint32_t start = 0;
  for (std::size_t column = 0; column < columns; ++column) {
    const std::uint32_t end = ends[column];
    if (const int item = itemOf[column]; item != 0) {
      const unsigned digit = end - start == 1 ? static_cast<unsigned char>(bytes[start]) - unsigned{'0'} : 10;
      if (digit <= 9) sheet[item] = static_cast<float>(digit);
      else if (end == start) sheet[item] = core::NULL_SCORE;
      else other.add(static_cast<std::size_t>(item - 1), 1);
    }
    start = end + 1;
  }
  return other;
}

// Reads the item fields that are each one digit or empty (and, with
// decimals, the commonest decimal forms) into the sheet and notes the
// others, whose places in the sheet it leaves to the caller.
OtherItems readDigitRow(const TableLayout& layout, const RowFields& fields, bool decimals, core::ScoreSheet& sheet,
                        int& decimalFields) {
  decimalFields = 0;
  if (!layout.itemRun || *layout.itemRun == 0) return readDigitFields(layout, fields, sheet);
  // Items 1 to 90 side by side after another column, as tables have them.
  // Random answers and empty fields are no pattern that a branch could
  // foresee: every field is read alike, by its length and the bytes before its
  // end, and a field of any other form is noted in a bit.
  const char* const bytes = fields.bytes.data();
  const std::uint32_t* const ends = fields.ends.data() + *layout.itemRun;  // ends[-1]: the column before
  float* const answers = sheet.data() + 1;
  std::uint64_t low = 0, high = 0;  // the noted items, in registers
#if defined(__SSE2__)
  // Four fields at a time; the last four overlap the four before them (at 86,
  // so that no four straddle a word of the noted items). Each field is read by
  // its length and its last byte: one digit or empty. With decimals (where the
  // row has four bytes before its first item's end) by its last four bytes:
  // also "." and "NA" (unanswered) and "2.5" and "2.50" as exports write
  // answers. These are the digits over 10 or 100, divided in single precision,
  // which gives the single of the double quotient that the number rule takes (a
  // double holds more than twice a single's digits: rounding twice changes nothing).
  const bool wide = decimals && ends[0] >= 4;
  const __m128i ones = _mm_set1_epi32(1);
  const __m128i noAnswer = _mm_castps_si128(_mm_set1_ps(core::NULL_SCORE));
  const __m128i byteMask = _mm_set1_epi32(0xFF), zero = _mm_set1_epi32('0');
  const auto isDigit = [](__m128i digit) {
    return _mm_and_si128(_mm_cmpgt_epi32(digit, _mm_set1_epi32(-1)), _mm_cmplt_epi32(digit, _mm_set1_epi32(10)));
  };
  const auto is = [](__m128i byte, char c) { return _mm_cmpeq_epi32(byte, _mm_set1_epi32(static_cast<unsigned char>(c))); };
  const auto times10 = [](__m128i x) { return _mm_add_epi32(_mm_slli_epi32(x, 3), _mm_slli_epi32(x, 1)); };
  const auto times100 = [](__m128i x) {
    return _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(x, 6), _mm_slli_epi32(x, 5)), _mm_slli_epi32(x, 2));
  };
  // The four fields' other forms, from their last four bytes: values and the
  // fields still of no form read here.
  const auto wider = [&](std::size_t item, __m128i lengths, __m128i& values) {
    const auto wordAt = [&](std::size_t k) {
      std::int32_t word;
      std::memcpy(&word, bytes + ends[item + k] - 4, sizeof word);
      return word;
    };
    const __m128i last = _mm_setr_epi32(wordAt(0), wordAt(1), wordAt(2), wordAt(3));  // the last in the top byte
    const __m128i b3 = _mm_srli_epi32(last, 24), b2 = _mm_and_si128(_mm_srli_epi32(last, 16), byteMask);
    const __m128i b1 = _mm_and_si128(_mm_srli_epi32(last, 8), byteMask), b0 = _mm_and_si128(last, byteMask);
    const __m128i d3 = _mm_sub_epi32(b3, zero), d2 = _mm_sub_epi32(b2, zero);
    const __m128i d1 = _mm_sub_epi32(b1, zero), d0 = _mm_sub_epi32(b0, zero);
    const __m128i digit3 = isDigit(d3);
    const __m128i length1 = _mm_cmpeq_epi32(lengths, ones);
    const __m128i one = _mm_and_si128(length1, digit3);
    const __m128i none = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi32(lengths, _mm_setzero_si128()), _mm_and_si128(length1, is(b3, '.'))),
        _mm_and_si128(_mm_cmpeq_epi32(lengths, _mm_set1_epi32(2)), _mm_and_si128(is(b2, 'N'), is(b3, 'A'))));
    const __m128i tenths = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(lengths, _mm_set1_epi32(3)), digit3),
                                         _mm_and_si128(isDigit(d1), is(b2, '.')));
    const __m128i hundredths =
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(lengths, _mm_set1_epi32(4)), _mm_and_si128(digit3, isDigit(d2))),
                      _mm_and_si128(isDigit(d0), is(b1, '.')));
    // The digits as one whole number, and the power of ten below it.
    const __m128i whole = _mm_add_epi32(
        _mm_add_epi32(d3, _mm_and_si128(tenths, times10(d1))),
        _mm_and_si128(hundredths, _mm_add_epi32(times10(d2), times100(d0))));
    const __m128 divisor = _mm_or_ps(
        _mm_or_ps(_mm_and_ps(_mm_castsi128_ps(tenths), _mm_set1_ps(10.0f)), _mm_and_ps(_mm_castsi128_ps(hundredths), _mm_set1_ps(100.0f))),
        _mm_andnot_ps(_mm_castsi128_ps(_mm_or_si128(tenths, hundredths)), _mm_set1_ps(1.0f)));
    const __m128i answered = _mm_or_si128(one, _mm_or_si128(tenths, hundredths));
    const __m128i value = _mm_castps_si128(_mm_div_ps(_mm_cvtepi32_ps(whole), divisor));
    values = _mm_or_si128(_mm_and_si128(answered, value), _mm_andnot_si128(answered, noAnswer));
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_xor_si128(_mm_or_si128(answered, none), _mm_set1_epi32(-1))));
  };
  __m128i decimalCounts = _mm_setzero_si128();
  for (std::size_t item = 0; item < core::ITEM_COUNT; item += 4) {
    if (item + 4 > core::ITEM_COUNT) item = core::ITEM_COUNT - 4;
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ends + item));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ends + item - 1));
    const __m128i lengths = _mm_sub_epi32(_mm_sub_epi32(after, before), ones);
    const __m128i one = _mm_cmpeq_epi32(lengths, ones);
    const auto byteAt = [&](std::size_t k) { return static_cast<int>(static_cast<unsigned char>(bytes[ends[item + k] - 1])); };
    const __m128i digits = _mm_sub_epi32(_mm_setr_epi32(byteAt(0), byteAt(1), byteAt(2), byteAt(3)), zero);
    const __m128i digit = isDigit(digits);
    const __m128i answered = _mm_and_si128(one, digit);
    const __m128i other = _mm_or_si128(_mm_cmpgt_epi32(lengths, ones), _mm_andnot_si128(digit, one));
    __m128i values = _mm_or_si128(_mm_and_si128(answered, _mm_castps_si128(_mm_cvtepi32_ps(digits))),
                                  _mm_andnot_si128(answered, noAnswer));
    const __m128i decimalLengths =
        _mm_or_si128(_mm_cmpeq_epi32(lengths, _mm_set1_epi32(3)), _mm_cmpeq_epi32(lengths, _mm_set1_epi32(4)));
    decimalCounts = _mm_sub_epi32(decimalCounts, decimalLengths);  // a lane of -1 counts one
    const int others = wide ? wider(item, lengths, values) : _mm_movemask_ps(_mm_castsi128_ps(other));
    const auto bits = static_cast<std::uint64_t>(others) << (item % 64);
    low |= item < 64 ? bits : 0;
    high |= item < 64 ? 0 : bits;
    _mm_storeu_ps(answers + item, _mm_castsi128_ps(values));
  }
  alignas(16) std::int32_t counts[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(counts), decimalCounts);
  decimalFields = counts[0] + counts[1] + counts[2] + counts[3];
#else
  for (std::size_t item = 0; item < core::ITEM_COUNT; ++item) {
    const std::uint32_t length = ends[item] - ends[item - 1] - 1;
    const unsigned digit = static_cast<unsigned char>(bytes[ends[item] - 1]) - unsigned{'0'};
    const bool answered = length == 1 && digit <= 9;
    const std::uint64_t bit = static_cast<std::uint64_t>(length > 1 || (length == 1 && digit > 9)) << (item % 64);
    low |= item < 64 ? bit : 0;
    high |= item < 64 ? 0 : bit;
    answers[item] = answered ? static_cast<float>(digit) : core::NULL_SCORE;
  }
#endif
  OtherItems others;
  others.words[0] = low;
  others.words[1] = high;
  return others;
}

// Whether a field of one digit is always that answer: no --missing names the
// value of one.
bool digitsAreAnswers(const MissingMarkers& missing) {
  return std::none_of(missing.numbers.begin(), missing.numbers.end(),
                      [](float number) { return number >= 0 && number <= 9 && number == std::floor(number); });
}

}  // namespace

void addMissingMarker(MissingMarkers& missing, std::string text) {
  if (const std::optional<float> number = plainNumberValue(text)) missing.numbers.push_back(*number);
  missing.extra.push_back(std::move(text));
}

RowReading readTableRow(const TableLayout& layout, const RowFields& fields, const MissingMarkers& missing) {
  RowReading row;
  readTableRow(layout, fields, missing, row);
  return row;
}

void readTableRow(const TableLayout& layout, const RowFields& fields, const MissingMarkers& missing, RowReading& row) {
  row.error.clear();
  row.notNumbers.clear();
  if (fields.size() != layout.columns) {
    if (layout.subjectColumn && fields.size() > *layout.subjectColumn) row.subject = fields[*layout.subjectColumn];
    else row.subject.clear();
    row.error = std::to_string(fields.size()) + " fields where the header has " + std::to_string(layout.columns) +
                "; not scored";
    return;
  }
  if (layout.subjectColumn) row.subject = fields[*layout.subjectColumn];
  else row.subject.clear();
  // Most fields are one digit or empty: read as such first, row by row. A
  // field of one digit is that answer (core::digitValue's rule) unless
  // --missing names it: it has no blank to trim and is no mark of an
  // unanswered item. Every other field is read alone, in item order.
  OtherItems others;
  others.words[0] = others.words[1] = ~std::uint64_t{0};
  if (digitsAreAnswers(missing)) {
    // The decimal forms are looked for in a row after one with several fields
    // of their lengths, in a table that has them: a few NA and other fields
    // are read quicker alone.
    others = readDigitRow(layout, fields, missing.extra.empty() && row.decimalFields > 4, row.sheet, row.decimalFields);
    if (others.none()) return;
  }
  const bool decimalComma = layout.separator != ',' && layout.separator != NO_SEPARATOR;
  int firstItem = 0;
  for (std::size_t word = 0; word < 2; ++word) {
    for (std::uint64_t bits = others.words[word]; bits != 0; bits &= bits - 1) {
      const int item = static_cast<int>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits))) + 1;
      if (item > core::ITEM_COUNT) break;
      const std::string_view field = fields[layout.itemColumns[item]];
      if (!itemValue(field, decimalComma, missing, row.sheet[item])) {
        if (firstItem == 0) firstItem = item;
        row.notNumbers.emplace_back(trimmed(field));
      }
    }
  }
  if (firstItem == 0) return;
  row.notNumberItem = firstItem;
  row.error = notNumberError(row, 0);
}

std::string notNumberError(const RowReading& row, std::size_t outOfRange) {
  std::string error = "item " + std::to_string(row.notNumberItem) + ": \"" + excerpt(row.notNumbers.front()) +
                      "\" is not a number";
  if (const std::size_t more = row.notNumbers.size() - 1 + outOfRange; more > 0)
    error += " (and " + std::to_string(more) + (more == 1 ? " more faulty field" : " more faulty fields") + " in this row)";
  return error + "; not scored";
}

}  // namespace batch
