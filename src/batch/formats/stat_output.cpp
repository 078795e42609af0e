#include "batch/formats/stat_output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "batch/common/text.h"
#include "core/ascii.h"
#include "core/number_rule.h"
#include "core/number_text.h"

namespace batch {

namespace {

// "OBSESSIVE-COMPULSIVE" as "Obsessive-compulsive".
std::string sentenceCase(const std::string& name) {
  std::string out = name;
  for (std::size_t i = 1; i < out.size(); ++i)
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  return out;
}

// The decimal of a text as its digits (at most 19) and a power of ten; false
// for any other text.
bool decimalParts(std::string_view text, std::uint64_t& digits, int& exponent, bool& negative) {
  std::size_t i = 0;
  negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  digits = 0;
  exponent = 0;
  int count = 0;
  bool point = false, any = false;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.' && !point) {
      point = true;
      continue;
    }
    const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    if (digit > 9 || ++count > 19) return false;
    digits = digits * 10 + digit;
    any = true;
    if (point) --exponent;
  }
  if (!any) return false;
  if (i == text.size()) return true;
  int power = 0;
  const char* end = text.data() + text.size();
  const char* from = text.data() + i + 1;
  if (from != end && *from == '+') ++from;
  const auto result = std::from_chars(from, end, power);
  if (result.ec != std::errc() || result.ptr != end || from == end) return false;
  exponent += power;
  return true;
}

}  // namespace

double shortestDecimal(float value) {
  char text[core::SHORTEST_NUMBER_ROOM];
  const std::string_view shortest(text, static_cast<std::size_t>(core::writeShortest(text, value) - text));
  // Digits below 2^53 times or over a power of ten up to 10^22, both exact
  // in a double, give the double nearest to the decimal in one rounding.
  std::uint64_t digits = 0;
  int exponent = 0;
  bool negative = false;
  if (decimalParts(shortest, digits, exponent, negative) && digits < (std::uint64_t{1} << 53) && exponent >= -22 &&
      exponent <= 22) {
    const auto whole = static_cast<double>(digits);
    const double magnitude = exponent >= 0 ? whole * core::EXACT_POWERS_OF_TEN[exponent]
                                           : whole / core::EXACT_POWERS_OF_TEN[-exponent];
    return negative ? -magnitude : magnitude;
  }
  double out = value;
  std::from_chars(shortest.data(), shortest.data() + shortest.size(), out);
  return out;
}

namespace {

// A number as the CSV output gives it: the shortest decimal of the single.
double asDecimal(float value) { return shortestDecimal(value); }

// asDecimal of the singles last seen, by their bits: a table's totals and
// means repeat (a few thousand distinct ones over counts), so that the
// decimal is made for a few of them only.
class DecimalMemory {
 public:
  double of(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Place& place = places_[(bits * 0x9E3779B1u) >> (32 - PLACE_BITS)];
    if (!place.used || place.bits != bits) place = {bits, true, asDecimal(value)};
    return place.decimal;
  }

 private:
  static constexpr unsigned PLACE_BITS = 12;
  struct Place {
    std::uint32_t bits = 0;
    bool used = false;
    double decimal = 0;
  };
  std::array<Place, std::size_t{1} << PLACE_BITS> places_{};
};

void putNumber(std::string& record, std::optional<double> value) {
  if (!value) {
    record += 'M';
    return;
  }
  record += 'N';
  char bytes[sizeof(double)];
  std::memcpy(bytes, &*value, sizeof bytes);
  record.append(bytes, sizeof bytes);
}

void putText(std::string& record, std::string_view text) {
  record += 'T';
  const auto size = static_cast<uint32_t>(text.size());
  char bytes[sizeof size];
  std::memcpy(bytes, &size, sizeof bytes);
  record.append(bytes, sizeof bytes);
  record.append(text);
}

std::optional<double> optionalDecimal(std::optional<float> value) {
  if (!value) return std::nullopt;
  thread_local DecimalMemory memory;
  return memory.of(*value);
}

}  // namespace

bool isPlainNumberText(std::string_view text, double& value) {
  if (text.empty()) return false;
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto result = std::from_chars(begin, end, value, std::chars_format::fixed);
  if (result.ec != std::errc() || result.ptr != end) return false;
  const std::size_t digits = text[0] == '-' ? 1 : 0;
  return !(text.size() > digits + 1 && text[digits] == '0' && text[digits + 1] != '.');
}

std::optional<std::size_t> visitScoreRow(const SubjectScores& s, const FormatSettings& settings,
                                         const ScoreRowValues& values) {
  std::size_t column = 0;
  auto text = [&](std::string_view value) { return values.text(value) ? (++column, true) : false; };
  auto number = [&](std::optional<double> value) {
    values.number(value);
    ++column;
  };
  if (!text(utf8Text(s.subject))) return column;
  for (std::size_t i = 0; i < settings.keptNames.size(); ++i)
    if (!text(utf8Text(i < s.kept.size() ? s.kept[i] : std::string()))) return column;
  if (settings.groupPerSubject && !text(utf8Text(s.normGroup))) return column;
  if (!text(utf8Text(s.source))) return column;
  number(s.answered);
  for (const ScaleScore& scale : s.scales) {
    number(scale.answered);
    number(optionalDecimal(scale.total));
    number(optionalDecimal(scale.mean));
    if (settings.withT) number(optionalDecimal(scale.t));
  }
  number(optionalDecimal(s.gsi));
  if (settings.withT) number(optionalDecimal(s.gsiT));
  number(s.pst ? std::optional<double>(*s.pst) : std::nullopt);
  number(optionalDecimal(s.psdi));
  number(optionalDecimal(s.item15));
  if (settings.withT) number(s.caseness ? std::optional<double>(*s.caseness ? 1 : 0) : std::nullopt);
  if (!text(endorsedText(s, settings.criticalItems))) return column;
  if (settings.withItems)
    for (int item = 1; item <= core::ITEM_COUNT; ++item) number(optionalDecimal(s.answer(item)));
  return std::nullopt;
}

std::vector<ScoreColumn> scoreColumns(const ScoringKey& key, const FormatSettings& settings) {
  std::vector<ScoreColumn> columns;
  columns.push_back({"subject", "Subject: the patient code", false, false});
  for (const std::string& name : settings.keptNames) columns.push_back({name, name + " (copied from the input)", false, false});
  if (settings.groupPerSubject) columns.push_back({"group", "The norm group of the T-scores", false, false});
  columns.push_back({"source", "Where the answers came from", false, false});
  columns.push_back({"answered", "Answered items of the 90", true, false, true});
  const std::string group = settings.normGroup.empty() ? "each subject's norm group" : "norm group " + settings.normGroup;
  for (int i = 0; i < SCALE_COUNT; ++i) {
    const std::string shortName = SCALE_SHORT_NAMES[i];
    const std::string name = sentenceCase(key.names[i]);
    columns.push_back({shortName + "_n", name + ": answered items", true, false, true});
    columns.push_back({shortName + "_total", name + ": total of the answered items", true, false});
    columns.push_back({shortName + "_mean", name + ": mean of the answered items (0-4)", true, false});
    if (settings.withT) columns.push_back({shortName + "_T", name + ": linear T-score (" + group + ")", true, false});
  }
  columns.push_back({"GSI", "Global Severity Index: mean of the answered items (0-4)", true, false});
  if (settings.withT) columns.push_back({"GSI_T", "Global Severity Index: linear T-score (" + group + ")", true, false});
  columns.push_back({"PST", "Positive Symptom Total: answered items above 0", true, false, true});
  columns.push_back({"PSDI", "Positive Symptom Distress Index: total / PST", true, false});
  columns.push_back({"item15", "Item 15 (suicidal ideation)", true, false});
  if (settings.withT)
    columns.push_back({"case", "Case: the GSI or two subscales at T >= " + shortestNumber(settings.caseT), true, true, true});
  columns.push_back({"critical", "Critical items endorsed (item=answer)", false, false});
  if (settings.withItems)
    for (int item = 1; item <= core::ITEM_COUNT; ++item)
      columns.push_back({"i" + std::to_string(item), "Item " + std::to_string(item) + ": the answer", true, false});
  return columns;
}

StatScoresOutput::StatScoresOutput(StatFormat format, const ScoringKey& key, const FormatSettings& settings)
    : format_(format), settings_(settings), columns_(scoreColumns(key, settings)),
      widths_(columns_.size(), 1), allNumbers_(columns_.size(), true), keptIsId_(settings.keptNames.size(), true) {}

bool StatScoresOutput::spoolRecords() {
  const platform::FileError error = spool_.write(record_);
  record_.clear();
  return error == platform::FileError::None;
}

std::string StatScoresOutput::add(const SubjectScores& s) {
  warning_.clear();
  if (rows_ == 0) idName_ = s.idName;
  else if (s.idName != idName_) oneIdName_ = false;
  idNumeric_ = idNumeric_ && s.idNumeric;
  if (rows_ == 0) keptDictionary_ = s.keptDictionary;
  else if (s.keptDictionary != keptDictionary_) oneDictionary_ = false;
  std::size_t column = 0;
  const std::size_t limit = textLimitOf(format_);
  std::vector<std::string> cut;  // the columns whose text was cut
  // A record: its length, then each value.
  const std::size_t recordStart = record_.size();
  record_.append(sizeof(std::uint32_t), '\0');
  visitScoreRow(s, settings_,
                {[&](std::string_view value) {
                   if (limit > 0 && value.size() > limit) {
                     // Cut at the start of a character, so that the text stays UTF-8.
                     std::size_t end = limit;
                     while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
                     value = value.substr(0, end);
                     cut.push_back(columns_[column].name);
                   }
                   widths_[column] = std::max(widths_[column], value.size());
                   double number = 0;
                   if (allNumbers_[column] && !value.empty() && !isPlainNumberText(value, number)) allNumbers_[column] = false;
                   if (column == 0 && value.find('.') != std::string_view::npos) idWhole_ = false;
                   if (column == 0) id_.assign(value);
                   else if (column <= keptIsId_.size() && keptIsId_[column - 1] && value != id_) keptIsId_[column - 1] = false;
                   putText(record_, value);
                   ++column;
                   return true;
                 },
                 [&](std::optional<double> value) {
                   putNumber(record_, value);
                   ++column;
                 }});
  const auto recordSize = static_cast<std::uint32_t>(record_.size() - recordStart - sizeof(std::uint32_t));
  std::memcpy(record_.data() + recordStart, &recordSize, sizeof recordSize);
  // The records go to the scratch file in blocks, not a write each.
  if (record_.size() >= SPOOL_BLOCK && !spoolRecords())
    return "the scratch file of the scores cannot be written";
  ++rows_;
  if (!cut.empty()) {
    std::string names;
    for (const std::string& name : cut) names += (names.empty() ? "" : ", ") + terminalText(name);
    warning_ = "subject " + excerpt(s.subject) + ": a text longer than an SPSS string holds (" +
               std::to_string(limit) + " bytes) cut to fit: " + names;
  }
  return {};
}

void StatScoresOutput::carryDictionary(StatOutputColumn& out, std::size_t kept) const {
  if (!oneDictionary_ || !keptDictionary_ || !keptDictionary_->dictionary) return;
  const StatDictionary& dictionary = *keptDictionary_->dictionary;
  if (kept >= keptDictionary_->columns.size() || keptDictionary_->columns[kept] >= dictionary.columns.size()) return;
  const StatColumn& in = dictionary.columns[keptDictionary_->columns[kept]];
  if (!in.label.empty()) out.label = in.label;
  // A date is written as its ISO text (so is a text of dates rewritten as ISO);
  // a text column that became a number, or a number that stays a text, keeps
  // neither format nor labels.
  const std::vector<bool>& rewritten = keptDictionary_->rewrittenDates;
  if (in.time != StatTime::None || (kept < rewritten.size() && rewritten[kept]) || in.numeric != out.numeric) return;
  if (sameFamily(dictionary)) out.format = in.format;
  if (const auto set = dictionary.labelSets.find(in.labelSet); !in.labelSet.empty() && set != dictionary.labelSets.end()) {
    out.labelSet = in.labelSet;
    out.valueLabels = set->second;
  }
}

bool StatScoresOutput::sameFamily(const StatDictionary& dictionary) const {
  return (dictionary.kind == TableKind::Stata) == (format_ == StatFormat::Dta) &&
         (dictionary.kind == TableKind::Spss || dictionary.kind == TableKind::Stata);
}

void StatScoresOutput::idFormat(StatOutputColumn& out) const {
  if (oneDictionary_ && keptDictionary_ && keptDictionary_->dictionary && keptDictionary_->idColumn) {
    const StatDictionary& dictionary = *keptDictionary_->dictionary;
    const std::size_t column = *keptDictionary_->idColumn;
    if (column < dictionary.columns.size() && sameFamily(dictionary) && dictionary.columns[column].time == StatTime::None &&
        !dictionary.columns[column].format.empty()) {
      out.format = dictionary.columns[column].format;
      return;
    }
  }
  // Else ids of whole numbers get a whole-number format wide enough for the longest (101, not 101.00).
  if (!idWhole_) return;
  const std::string width = std::to_string(std::clamp<std::size_t>(widths_[0], 8, 40));  // SPSS takes F1.0 to F40.0
  out.format = format_ == StatFormat::Sav ? "F" + width + ".0" : "%" + width + ".0g";
}

std::vector<std::string> StatScoresOutput::columnNames(bool ownName, std::vector<bool>& dropped) const {
  auto isKept = [&](std::size_t i) { return i >= 1 && i <= settings_.keptNames.size(); };
  // The computed columns' names first, so that a kept column never takes one of them.
  std::vector<std::string> names(columns_.size()), taken;
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (!isKept(i)) taken.push_back(names[i] = columns_[i].name);
  // The subject takes the name of the id column that every subject came from,
  // so that the scores merge back on it; named like a computed column, it is
  // renamed as a kept column is ("kept_GSI").
  if (ownName) {
    FormatSettings naming = settings_;
    naming.keptNames = {idName_};
    if (!core::equalsIgnoringCase(idName_, "subject")) nameKeptColumns(naming);
    const std::vector<std::string> others(taken.begin() + 1, taken.end());
    taken[0] = names[0] = statVariableName(naming.keptNames[0], others);
  }
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (!isKept(i)) continue;
    std::string name = columns_[i].name;
    // A kept column of the subject variable's name: the subject column itself is
    // a copy (left out), another is renamed as a kept column named like a computed one.
    if (ownName && core::equalsIgnoringCase(name, idName_)) {
      if (keptIsId_[i - 1]) {
        dropped[i] = true;
        continue;
      }
      name = "kept_" + name;
    }
    taken.push_back(names[i] = statVariableName(name, taken));
  }
  return names;
}

std::vector<StatOutputColumn> StatScoresOutput::fileColumns(std::vector<bool>& dropped) const {
  // Kept columns of plain numbers become numbers, and every name is one the format takes.
  std::vector<StatOutputColumn> columns;
  auto isKept = [&](std::size_t i) { return i >= 1 && i <= settings_.keptNames.size(); };
  const bool ownName = rows_ > 0 && oneIdName_ && !idName_.empty();
  const std::vector<std::string> names = columnNames(ownName, dropped);
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const ScoreColumn& column = columns_[i];
    // A numeric id of the input stays numeric, when every subject's is a plain number.
    const bool numericId = i == 0 && ownName && idNumeric_ && allNumbers_[0];
    const bool isNumeric = column.numeric || numericId || (isKept(i) && allNumbers_[i] && rows_ > 0);
    columns.push_back({names[i], column.label, isNumeric, widths_[i], column.yesNo, column.whole});
    if (isKept(i)) carryDictionary(columns.back(), i - 1);
    if (numericId) idFormat(columns.back());
  }
  return columns;
}

namespace {

// The records of the scratch file read back, a block at a time. A record is
// its size, then its values one after another: a kind, then a number's bytes
// or a text's size and bytes. The text of a numeric column is read as its number.
class SpooledRecords {
 public:
  SpooledRecords(platform::SpoolFile& spool, const std::vector<StatOutputColumn>& columns) : spool_(spool) {
    for (const StatOutputColumn& column : columns) numeric_.push_back(column.numeric);
  }
  /// The next record's values into row (one per column); false when it cannot be read whole.
  bool next(std::vector<StatValue>& row) {
    std::string_view bytes;
    uint32_t size = 0;
    if (!take(sizeof size, bytes)) return false;
    std::memcpy(&size, bytes.data(), sizeof size);
    if (!take(size, bytes)) return false;
    const char* at = bytes.data();
    for (std::size_t i = 0; i < numeric_.size(); ++i)
      if (!value(at, bytes.data() + bytes.size(), numeric_[i], row[i])) return failed_ = true, false;
    return true;
  }
  /// Back to the first record; false when the scratch file cannot be rewound.
  bool restart() {
    buffer_.clear();
    position_ = 0;
    return spool_.rewind() == platform::FileError::None;
  }
  /// Whether a record could not be read.
  bool failed() const { return failed_; }

 private:
  // The next count bytes of the scratch file, read on as needed.
  bool take(std::size_t count, std::string_view& out) {
    while (buffer_.size() - position_ < count) {
      buffer_.erase(0, position_);
      position_ = 0;
      char block[64 * 1024];
      const platform::BlockRead read = spool_.read(block, sizeof block);
      if (read.error != platform::FileError::None || read.count == 0) {
        failed_ = true;
        return false;
      }
      buffer_.append(block, read.count);
    }
    out = std::string_view(buffer_).substr(position_, count);
    position_ += count;
    return true;
  }
  // One value of a record, read from at (moved past it) before end; false when it is cut short.
  static bool value(const char*& at, const char* end, bool numeric, StatValue& value) {
    auto has = [&](std::size_t count) { return static_cast<std::size_t>(end - at) >= count; };
    if (!has(1)) return false;
    const char kind = *at++;
    if (kind == 'M') {
      value.kind = StatValue::Kind::Missing;
      return true;
    }
    if (kind == 'N') {
      if (!has(sizeof(double))) return false;
      value.kind = StatValue::Kind::Number;
      std::memcpy(&value.number, at, sizeof(double));
      at += sizeof(double);
      return true;
    }
    uint32_t length = 0;
    if (!has(sizeof length)) return false;
    std::memcpy(&length, at, sizeof length);
    at += sizeof length;
    if (!has(length)) return false;
    const std::string_view text(at, length);
    at += length;
    if (numeric) {
      value.kind = text.empty() ? StatValue::Kind::Missing : StatValue::Kind::Number;
      isPlainNumberText(text, value.number);
    } else {
      value.kind = StatValue::Kind::Text;
      value.text.assign(text);
    }
    return true;
  }

  platform::SpoolFile& spool_;
  std::vector<bool> numeric_;
  std::string buffer_;
  std::size_t position_ = 0;
  bool failed_ = false;
};

}  // namespace

std::string StatScoresOutput::finish(const std::function<bool(std::string_view bytes)>& sink) {
  std::vector<bool> dropped(columns_.size(), false);
  const std::vector<StatOutputColumn> columns = fileColumns(dropped);
  if (!spoolRecords()) return "the scratch file of the scores cannot be written";
  if (spool_.rewind() != platform::FileError::None) return "the scratch file of the scores cannot be read";
  SpooledRecords records(spool_, columns);
  // The columns left out are read from the records and not written.
  std::vector<StatOutputColumn> written;
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (!dropped[i]) written.push_back(columns[i]);
  std::vector<StatValue> whole(columns.size());
  auto nextWritten = [&](std::vector<StatValue>& row) {
    if (written.size() == columns.size()) return records.next(row);
    if (!records.next(whole)) return false;
    for (std::size_t i = 0, j = 0; i < whole.size(); ++i)
      if (!dropped[i]) std::swap(row[j++], whole[i]);
    return true;
  };
  const std::string error = writeStatFile(format_, written, rows_, nextWritten, sink, [&] { return records.restart(); });
  if (records.failed()) return "the scratch file of the scores cannot be read";
  return error;
}

}  // namespace batch
