#include "batch/read/stat_file.h"

#include <readstat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "batch/common/calendar.h"
#include "core/ascii.h"
#include "platform/directory.h"
#include "textio/failure.h"

namespace batch {

namespace {

std::string lowerExtension(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  return core::lowerAsciiText(name.substr(dot + 1));
}

// The number of a value that is no system- or tagged-missing one (as
// readstat_double_value gives it).
double numberOf(readstat_value_t value) {
  // A double as it lies in the value; ReadStat's conversion for the other types.
  if (value.type == READSTAT_TYPE_DOUBLE) return value.v.double_value;
  return readstat_value_type(value) == READSTAT_TYPE_FLOAT ? readstat_float_value(value) : readstat_double_value(value);
}

// What the reading keeps of a column for its values.
struct ReadColumn {
  StatTime time = StatTime::None;
  bool looked = false;       // the file's declaration of its missing values looked up (at its first value)
  bool userMissing = false;  // the file declares missing values of it
  std::vector<std::pair<double, double>> ranges = {};  // a numeric column's: the values from first to second
  bool numericRanges = false;

  // Looks up the column's missing values as the file declares them.
  void lookUp(readstat_variable_t* variable) {
    looked = true;
    const int count = readstat_variable_get_missing_ranges_count(variable);
    userMissing = count > 0;
    numericRanges = userMissing && readstat_variable_get_type_class(variable) == READSTAT_TYPE_CLASS_NUMERIC;
    for (int i = 0; numericRanges && i < count; ++i)
      ranges.emplace_back(readstat_double_value(readstat_variable_get_missing_range_lo(variable, i)),
                          readstat_double_value(readstat_variable_get_missing_range_hi(variable, i)));
  }
  // Whether a value that is no system- or tagged-missing one is declared
  // missing, as readstat_value_is_missing says.
  bool declaredMissing(readstat_value_t value, readstat_variable_t* variable) const {
    if (!userMissing) return false;
    if (!numericRanges || readstat_type_class(value.type) != READSTAT_TYPE_CLASS_NUMERIC)
      return readstat_value_is_missing(value, variable) != 0;
    return inRanges(numberOf(value));
  }
  // Whether a number lies in one of a numeric column's declared ranges (low <= number <= high).
  [[gnu::noinline]] bool inRanges(double number) const {
    for (const auto& [low, high] : ranges)
      if (number >= low && high >= number) return true;
    return false;
  }
};

// The state of one reading, handed to ReadStat's callbacks.
struct Reading {
  const StatRows& rows;
  std::vector<StatColumn> columns;
  std::vector<ReadColumn> read = {};  // one for each of the columns
  std::size_t columnCount = 0;
  ColumnFields fields = {};
  std::string text = {};  // a date's text
  bool announced = false;
  bool stopped = false;
  long currentRow = -1;  // ReadStat's index of the row being gathered

  bool announce() {
    announced = true;
    if (!rows.columns(columns)) stopped = true;
    return !stopped;
  }
  bool flushRow() {
    if (currentRow < 0) return true;
    if (!rows.row(currentRow + 1, fields.finish(columnCount))) stopped = true;
    return !stopped;
  }
};

// The shortest decimal that reads back as the same number (a float as a
// float), without an exponent; an answer 0 to 9 as its digit at once. The
// text is written to buffer (400 bytes); empty when it does not fit.
template <class Number>
std::string_view numberText(Number value, char* buffer) {
  // In [0, 10) the whole part is the number cut to an int.
  if (value >= 0 && value < 10 && value == static_cast<Number>(static_cast<int>(value))) {
    buffer[0] = static_cast<char>('0' + static_cast<int>(value));
    return {buffer, 1};
  }
  const std::to_chars_result result = std::to_chars(buffer, buffer + 400, value, std::chars_format::fixed);
  if (result.ec != std::errc()) return {};
  return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

}  // namespace

StatTime statTimeOf(std::string_view format) {
  auto starts = [&](std::string_view prefix) {
    return format.size() >= prefix.size() && core::equalsIgnoringCase(format.substr(0, prefix.size()), prefix);
  };
  if (starts("%td") || starts("%d")) return StatTime::StataDate;
  if (starts("%tc")) return StatTime::StataDateTime;
  if (starts("DATETIME") || starts("YMDHMS")) return StatTime::SpssDateTime;
  for (std::string_view spss : {"DATE", "ADATE", "EDATE", "SDATE", "JDATE"})
    if (starts(spss) && format.find_first_not_of("0123456789", spss.size()) == std::string_view::npos)
      return StatTime::SpssDate;
  return StatTime::None;
}

std::string statTimeText(StatTime time, double value) {
  constexpr double SPSS_EPOCH = -141428.0 * 86400, STATA_EPOCH = -3653.0;  // from 1 January 1970
  double seconds = 0;
  switch (time) {
    case StatTime::None: return {};
    case StatTime::SpssDate:
    case StatTime::SpssDateTime: seconds = value + SPSS_EPOCH; break;
    case StatTime::StataDate: seconds = (value + STATA_EPOCH) * 86400; break;
    case StatTime::StataDateTime: seconds = value / 1000 + STATA_EPOCH * 86400; break;
  }
  if (!(std::fabs(seconds) < 1e14)) return {};
  const auto whole = static_cast<long long>(std::floor(seconds));
  const long long days = whole >= 0 ? whole / 86400 : -((-whole + 86399) / 86400);
  const long long inDay = whole - days * 86400;
  const CivilDate date = civilDateOfDay(days);
  if (date.year < 1 || date.year > 9999) return {};
  char text[19];
  char* end = writeIsoDate(text, date);
  if (time == StatTime::SpssDateTime || time == StatTime::StataDateTime) {
    *end++ = 'T';
    end = writeClockTime(end, inDay);
  }
  return std::string(text, end);
}

namespace {

int onVariable(int index, readstat_variable_t* variable, const char* labelSet, void* context) {
  auto& reading = *static_cast<Reading*>(context);
  if (index < 0 || static_cast<std::size_t>(index) != reading.columns.size()) return READSTAT_HANDLER_ABORT;
  const char* name = readstat_variable_get_name(variable);
  const char* format = readstat_variable_get_format(variable);
  const bool numeric = readstat_variable_get_type_class(variable) == READSTAT_TYPE_CLASS_NUMERIC;
  reading.columns.push_back(StatColumn{name != nullptr ? name : "", numeric,
                                       numeric && format != nullptr ? statTimeOf(format) : StatTime::None});
  reading.read.push_back(ReadColumn{reading.columns.back().time});
  reading.columnCount = reading.columns.size();
  if (reading.rows.dictionary) {
    StatColumn& column = reading.columns.back();
    const char* label = readstat_variable_get_label(variable);
    column.label = label != nullptr ? label : "";
    column.format = format != nullptr ? format : "";
    column.labelSet = labelSet != nullptr ? labelSet : "";
    reading.rows.dictionary->columns.push_back(column);
  }
  return READSTAT_HANDLER_OK;
}

int onValueLabel(const char* set, readstat_value_t value, const char* label, void* context) {
  auto& reading = *static_cast<Reading*>(context);
  if (!reading.rows.dictionary || reading.rows.dictionary->labelsRead || set == nullptr || label == nullptr)
    return READSTAT_HANDLER_OK;
  StatValueLabel entry;
  entry.label = label;
  if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
    const char* text = readstat_string_value(value);
    entry.numeric = false;
    entry.text = text != nullptr ? text : "";
  } else {
    // Stata's tagged missing values (.a, .b...) have no number to label.
    if (readstat_value_is_system_missing(value) || readstat_value_is_tagged_missing(value)) return READSTAT_HANDLER_OK;
    entry.number = readstat_value_type(value) == READSTAT_TYPE_FLOAT ? readstat_float_value(value)
                                                                      : readstat_double_value(value);
    if (!std::isfinite(entry.number)) return READSTAT_HANDLER_OK;
  }
  reading.rows.dictionary->labelSets[set].push_back(std::move(entry));
  return READSTAT_HANDLER_OK;
}

// The text of a value that is not missing: a string's, a date's, a number's.
std::string_view valueText(Reading& reading, std::size_t column, readstat_value_t value, char* buffer) {
  if (value.type == READSTAT_TYPE_STRING || value.type == READSTAT_TYPE_STRING_REF) {
    const char* text = readstat_string_value(value);
    return text != nullptr ? std::string_view(text) : std::string_view();
  }
  if (const StatTime time = reading.read[column].time; time != StatTime::None) {
    const double number = numberOf(value);
    reading.text.clear();
    if (std::isfinite(number)) reading.text = statTimeText(time, number);
    if (!reading.text.empty()) return reading.text;
  }
  if (value.type == READSTAT_TYPE_FLOAT) {
    const float number = readstat_float_value(value);
    return std::isfinite(number) ? numberText(number, buffer) : std::string_view();
  }
  const double number = numberOf(value);
  return std::isfinite(number) ? numberText(number, buffer) : std::string_view();
}

// Any value, as onValue below hands it on.
[[gnu::noinline]] int onAnyValue(int obsIndex, readstat_variable_t* variable, readstat_value_t value, void* context) {
  auto& reading = *static_cast<Reading*>(context);
  if (!reading.announced && !reading.announce()) return READSTAT_HANDLER_ABORT;
  if (obsIndex != reading.currentRow) {
    if (obsIndex < reading.currentRow || !reading.flushRow()) return READSTAT_HANDLER_ABORT;
    reading.currentRow = obsIndex;
  }
  const int index = readstat_variable_get_index(variable);
  const std::size_t columns = reading.columnCount;
  if (index < 0 || static_cast<std::size_t>(index) >= columns) return READSTAT_HANDLER_ABORT;
  const auto column = static_cast<std::size_t>(index);
  ReadColumn& read = reading.read[column];
  if (!read.looked) read.lookUp(variable);
  // Missing: system-missing, tagged (Stata's .a), or one the file declares for the column.
  if (value.is_system_missing || value.is_tagged_missing || read.declaredMissing(value, variable)) {
    reading.fields.set(column, columns, {});
    return READSTAT_HANDLER_OK;
  }
  char buffer[400];
  reading.fields.set(column, columns, valueText(reading, column, value, buffer));
  return READSTAT_HANDLER_OK;
}

// Most values are an answer: a double of the row being gathered, in a column
// of numbers without a date's format, 0 to 9 (its text its digit) or a code the
// column declares missing. They take this short way; every other value
// onAnyValue's, which gives them the same fields.
int onValue(int obsIndex, readstat_variable_t* variable, readstat_value_t value, void* context) {
  auto& reading = *static_cast<Reading*>(context);
  if (obsIndex == reading.currentRow && value.type == READSTAT_TYPE_DOUBLE && !value.is_system_missing &&
      !value.is_tagged_missing) {
    const int index = readstat_variable_get_index(variable);
    if (index >= 0 && static_cast<std::size_t>(index) < reading.columnCount) {
      const auto column = static_cast<std::size_t>(index);
      const ReadColumn& read = reading.read[column];
      if (read.looked && read.time == StatTime::None && (!read.userMissing || read.numericRanges)) {
        const double number = value.v.double_value;
        if (read.userMissing && read.inRanges(number)) {
          reading.fields.set(column, reading.columnCount, {});
          return READSTAT_HANDLER_OK;
        }
        const int whole = number >= 0 && number < 10 ? static_cast<int>(number) : -1;
        if (whole >= 0 && number == static_cast<double>(whole)) {
          const char digit = static_cast<char>('0' + whole);
          reading.fields.set(column, reading.columnCount, std::string_view(&digit, 1));
          return READSTAT_HANDLER_OK;
        }
      }
    }
  }
  return onAnyValue(obsIndex, variable, value, context);
}

// A file held in memory, as ReadStat's input.
struct MemoryInput {
  std::string_view bytes;
  std::size_t position = 0;
};

int memoryOpen(const char*, void*) { return 0; }
int memoryClose(void*) { return 0; }
readstat_off_t memorySeek(readstat_off_t offset, readstat_io_flags_t whence, void* context) {
  auto& input = *static_cast<MemoryInput*>(context);
  const auto size = static_cast<readstat_off_t>(input.bytes.size());
  readstat_off_t base = 0;
  if (whence == READSTAT_SEEK_CUR) base = static_cast<readstat_off_t>(input.position);
  if (whence == READSTAT_SEEK_END) base = size;
  if (offset > size - base || offset < -base) return -1;
  input.position = static_cast<std::size_t>(base + offset);
  return base + offset;
}
ssize_t memoryRead(void* buffer, size_t count, void* context) {
  auto& input = *static_cast<MemoryInput*>(context);
  const std::size_t n = std::min(count, input.bytes.size() - input.position);
  // A read of nothing may come with no buffer at all.
  if (n > 0) std::memcpy(buffer, input.bytes.data() + input.position, n);
  input.position += n;
  return static_cast<ssize_t>(n);
}
// No progress is shown.
readstat_error_t noProgress(long, readstat_progress_handler, void*, void*) { return READSTAT_OK; }

// A file on disk, as ReadStat's input: each read checks for a stop signal first.
struct PathInput {
  std::string path;
  int (*stopSignal)() = nullptr;
  platform::EntryFile file;
  int signal = 0;  // the stop signal that failed a read
};

int pathOpen(const char*, void* context) {
  auto& input = *static_cast<PathInput*>(context);
  platform::EntryOpened opened = platform::openFileForReading(input.path, input.stopSignal);
  if (!opened.file.isOpen()) return -1;
  input.file = std::move(opened.file);
  return 0;
}
int pathClose(void* context) {
  static_cast<PathInput*>(context)->file = platform::EntryFile();
  return 0;
}
readstat_off_t pathSeek(readstat_off_t offset, readstat_io_flags_t whence, void* context) {
  const platform::SeekFrom from = whence == READSTAT_SEEK_SET   ? platform::SeekFrom::Start
                                  : whence == READSTAT_SEEK_CUR ? platform::SeekFrom::Current
                                                                : platform::SeekFrom::End;
  return static_cast<readstat_off_t>(static_cast<PathInput*>(context)->file.seek(offset, from));
}
// As many bytes as asked for, short only at the end of the file.
ssize_t pathRead(void* buffer, size_t count, void* context) {
  auto& input = *static_cast<PathInput*>(context);
  std::size_t done = 0;
  while (done < count) {
    const platform::BlockRead block = input.file.read(static_cast<char*>(buffer) + done, count - done);
    if (block.error == platform::FileError::Interrupted) input.signal = block.signal;
    if (block.error != platform::FileError::None) return -1;
    if (block.count == 0) break;
    done += block.count;
  }
  return static_cast<ssize_t>(done);
}

std::string parse(readstat_parser_t* parser, const std::string& path, TableKind kind, const StatRows& rows) {
  Reading reading{rows, {}};
  readstat_set_variable_handler(parser, onVariable);
  readstat_set_value_handler(parser, onValue);
  readstat_set_value_label_handler(parser, onValueLabel);
  if (rows.dictionary) rows.dictionary->kind = kind;
  readstat_error_t error = READSTAT_OK;
  switch (kind) {
    case TableKind::Spss: error = readstat_parse_sav(parser, path.c_str(), &reading); break;
    case TableKind::SpssPortable: error = readstat_parse_por(parser, path.c_str(), &reading); break;
    case TableKind::Stata: error = readstat_parse_dta(parser, path.c_str(), &reading); break;
    case TableKind::Sas: error = readstat_parse_sas7bdat(parser, path.c_str(), &reading); break;
    case TableKind::SasTransport: error = readstat_parse_xport(parser, path.c_str(), &reading); break;
    case TableKind::Text:
    case TableKind::Workbook: error = READSTAT_ERROR_PARSE; break;
  }
  readstat_parser_free(parser);
  if (reading.stopped) return {};
  if (error != READSTAT_OK) return std::string("not a readable data file: ") + readstat_error_message(error);
  if (!reading.announced && !reading.announce()) return {};
  reading.flushRow();
  return {};
}

// Reads count bytes at an offset of the file; false when they are not all there.
using ReadAt = std::function<bool(long long offset, char* out, std::size_t count)>;

constexpr std::size_t XPORT_RECORD = 80;

bool recordBegins(const char* record, std::string_view text) {
  return std::string_view(record, XPORT_RECORD).substr(0, text.size()) == text;
}

// The number that a header record holds in the characters from first to last, or -1.
long recordNumber(const char* record, std::size_t first, std::size_t last) {
  long value = 0;
  for (std::size_t i = first; i <= last; ++i) {
    if (record[i] < '0' || record[i] > '9') return -1;
    value = value * 10 + (record[i] - '0');
  }
  return value;
}

// The offset of the first record from start on that begins with text, or -1.
long long findRecord(const ReadAt& readAt, long long size, long long start, std::string_view text) {
  constexpr std::size_t RECORDS = 819;  // a block of some 64 KiB
  std::string block(RECORDS * XPORT_RECORD, '\0');
  for (long long at = start; at + static_cast<long long>(XPORT_RECORD) <= size;) {
    const auto records = static_cast<std::size_t>(
        std::min<long long>(RECORDS, (size - at) / static_cast<long long>(XPORT_RECORD)));
    if (!readAt(at, block.data(), records * XPORT_RECORD)) return -1;
    for (std::size_t i = 0; i < records; ++i, at += XPORT_RECORD)
      if (recordBegins(block.data() + i * XPORT_RECORD, text)) return at;
  }
  return -1;
}

// Why a SAS transport file (versions 5 and 8) is not whole, or empty. The
// format holds no row count, and ReadStat reads the rows up to a cut without
// a word: a whole file is 80-byte records, its data whole rows of the width
// of its variables and blanks after them. (A cut at a row's end that is also a
// record's end cannot be told from a whole file.) A file whose headers cannot
// be followed is left to ReadStat, which refuses it.
std::string xportCutShort(const ReadAt& readAt, long long size) {
  const std::string cut = "not a readable data file: a SAS transport file cut short (";
  if (size % static_cast<long long>(XPORT_RECORD) != 0)
    return cut + "its length is no whole number of 80-byte records); nothing of it is scored";
  constexpr std::string_view HEADER = "HEADER RECORD*******";
  char record[XPORT_RECORD];
  const long long member = findRecord(readAt, size, 0, std::string(HEADER) + "MEMB");
  if (member < 0 || !readAt(member, record, XPORT_RECORD)) return {};
  const long namestrSize = recordNumber(record, 74, 77);
  long long names = findRecord(readAt, size, member, std::string(HEADER) + "NAMESTR");  // version 5
  if (names < 0) names = findRecord(readAt, size, member, std::string(HEADER) + "NAMSTV8");
  if (names < 0 || !readAt(names, record, XPORT_RECORD)) return {};
  const long variables = recordNumber(record, 54, 57);
  if (namestrSize < 8 || variables <= 0) return {};
  long long width = 0;
  for (long i = 0; i < variables; ++i) {
    char field[6];
    if (!readAt(names + static_cast<long long>(XPORT_RECORD) + i * namestrSize, field, sizeof field)) return {};
    width += static_cast<unsigned char>(field[4]) << 8 | static_cast<unsigned char>(field[5]);
  }
  const long long afterNames = names + static_cast<long long>(XPORT_RECORD) + variables * namestrSize;
  const long long observations =
      findRecord(readAt, size, (afterNames + 79) / 80 * 80, std::string(HEADER) + "OBS");
  if (observations < 0 || width <= 0) return {};
  const long long data = observations + static_cast<long long>(XPORT_RECORD);
  // What follows the last whole row: nothing, or the blanks of the last record.
  const long long tail = (size - data) % width;
  if (tail == 0) return {};
  if (tail < static_cast<long long>(XPORT_RECORD)) {
    std::string rest(static_cast<std::size_t>(tail), ' ');
    if (readAt(size - tail, rest.data(), rest.size()) && rest.find_first_not_of(' ') == std::string::npos) return {};
  }
  // A file of several members has the next one's headers after the first one's rows.
  if (findRecord(readAt, size, data, std::string(HEADER) + "MEMB") >= 0) return {};
  return cut + "it ends within a row, after " + std::to_string((size - data) / width) +
         " whole rows); nothing of it is scored";
}

}  // namespace

TableKind tableKindOf(std::string_view path) {
  const std::string extension = lowerExtension(path);
  if (extension == "sav" || extension == "zsav") return TableKind::Spss;
  if (extension == "por") return TableKind::SpssPortable;
  if (extension == "dta") return TableKind::Stata;
  if (extension == "sas7bdat") return TableKind::Sas;
  if (extension == "xpt") return TableKind::SasTransport;
  if (extension == "xlsx" || extension == "xlsm") return TableKind::Workbook;
  return TableKind::Text;
}

namespace {

// A parser that reads a file by its path through the handlers above.
readstat_parser_t* pathParser() {
  readstat_parser_t* parser = readstat_parser_init();
  readstat_set_open_handler(parser, pathOpen);
  readstat_set_close_handler(parser, pathClose);
  readstat_set_seek_handler(parser, pathSeek);
  readstat_set_read_handler(parser, pathRead);
  readstat_set_update_handler(parser, noProgress);
  return parser;
}

}  // namespace

std::string readStatFile(const std::string& path, TableKind kind, const StatRows& rows, int (*stopSignal)()) {
  if (kind == TableKind::SasTransport) {
    PathInput checked{path, stopSignal, {}, 0};
    if (pathOpen(nullptr, &checked) == 0) {
      const std::string cut = xportCutShort(
          [&](long long offset, char* out, std::size_t count) {
            return pathSeek(offset, READSTAT_SEEK_SET, &checked) == offset &&
                   pathRead(out, count, &checked) == static_cast<ssize_t>(count);
          },
          pathSeek(0, READSTAT_SEEK_END, &checked));
      if (checked.signal != 0) throw textio::TerminationRequest{checked.signal};
      if (!cut.empty()) return cut;
    }
  }
  PathInput input{path, stopSignal, {}, 0};
  readstat_parser_t* parser = pathParser();
  readstat_set_io_ctx(parser, &input);
  std::string error = parse(parser, path, kind, rows);
  if (input.signal != 0) throw textio::TerminationRequest{input.signal};
  return error;
}

std::string readStatDictionary(const std::string& path, TableKind kind, StatDictionary& dictionary,
                               int (*stopSignal)()) {
  auto filled = std::make_shared<StatDictionary>();
  StatRows rows{[](const std::vector<StatColumn>&) { return true; }, [](long, const RowFields&) { return true; },
                filled};
  PathInput input{path, stopSignal, {}, 0};
  readstat_parser_t* parser = pathParser();
  readstat_set_row_limit(parser, 1);
  readstat_set_io_ctx(parser, &input);
  std::string error = parse(parser, path, kind, rows);
  if (input.signal != 0) throw textio::TerminationRequest{input.signal};
  if (error.empty()) dictionary = std::move(*filled);
  return error;
}

std::string readStatBytes(std::string_view bytes, TableKind kind, const StatRows& rows) {
  if (kind == TableKind::SasTransport) {
    const std::string cut = xportCutShort(
        [&](long long offset, char* out, std::size_t count) {
          if (offset < 0 || static_cast<std::size_t>(offset) > bytes.size() || count > bytes.size() - offset) return false;
          std::memcpy(out, bytes.data() + offset, count);
          return true;
        },
        static_cast<long long>(bytes.size()));
    if (!cut.empty()) return cut;
  }
  MemoryInput input{bytes, 0};
  readstat_parser_t* parser = readstat_parser_init();
  readstat_set_open_handler(parser, memoryOpen);
  readstat_set_close_handler(parser, memoryClose);
  readstat_set_seek_handler(parser, memorySeek);
  readstat_set_read_handler(parser, memoryRead);
  readstat_set_update_handler(parser, noProgress);
  readstat_set_io_ctx(parser, &input);
  return parse(parser, "memory", kind, rows);
}

const std::string* statValueLabel(const StatDictionary& dictionary, std::size_t column, std::string_view value) {
  if (column >= dictionary.columns.size() || dictionary.columns[column].labelSet.empty()) return nullptr;
  const auto set = dictionary.labelSets.find(dictionary.columns[column].labelSet);
  if (set == dictionary.labelSets.end()) return nullptr;
  double number = 0;
  const char* end = value.data() + value.size();
  const bool isNumber = !value.empty() && std::from_chars(value.data(), end, number).ptr == end;
  for (const StatValueLabel& label : set->second)
    if (label.numeric ? isNumber && label.number == number : label.text == value) return &label.label;
  return nullptr;
}

std::string statVariableName(std::string_view name, const std::vector<std::string>& taken) {
  std::string out;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    out += ok ? c : '_';
  }
  if (out.empty() || (out[0] >= '0' && out[0] <= '9')) out.insert(0, "v");
  if (out.size() > 32) out.resize(32);
  auto isTaken = [&](const std::string& candidate) {
    return std::any_of(taken.begin(), taken.end(),
                       [&](const std::string& t) { return core::equalsIgnoringCase(t, candidate); });
  };
  const std::string base = out;
  for (int n = 2; isTaken(out); ++n) {
    const std::string suffix = "_" + std::to_string(n);
    out = base.substr(0, std::min(base.size(), 32 - suffix.size())) + suffix;
  }
  return out;
}

namespace {

ssize_t writeBytes(const void* data, size_t length, void* context) {
  const auto& sink = *static_cast<const std::function<bool(std::string_view)>*>(context);
  return sink(std::string_view(static_cast<const char*>(data), length)) ? static_cast<ssize_t>(length) : -1;
}

}  // namespace

namespace {

// The texts of a Stata file's strL columns, which ReadStat takes before the
// file's first byte: one reference per row and strL column, in that order.
std::optional<std::vector<readstat_string_ref_t*>> stringReferences(
    readstat_writer_t* writer, const std::vector<bool>& references, long rowCount,
    const std::function<bool(std::vector<StatValue>& row)>& nextRow, const std::function<bool()>& restart) {
  std::vector<readstat_string_ref_t*> refs;
  if (std::find(references.begin(), references.end(), true) == references.end()) return refs;
  if (!restart) return std::nullopt;
  std::vector<StatValue> row(references.size());
  for (long n = 0; n < rowCount; ++n) {
    if (!nextRow(row)) return std::nullopt;
    for (std::size_t i = 0; i < references.size(); ++i)
      if (references[i]) refs.push_back(readstat_add_string_ref(writer, row[i].text.c_str()));
  }
  if (!restart()) return std::nullopt;
  return refs;
}

// The value labels of a column, as a set of the writer (one per name); null for none.
readstat_label_set_t* labelSetOf(readstat_writer_t* writer, const StatOutputColumn& column,
                                 std::map<std::string, readstat_label_set_t*>& sets) {
  if (column.valueLabels.empty() || column.labelSet.empty()) return nullptr;
  // A set takes the values of the column's type only (Stata labels numbers only).
  const auto it = sets.find(column.labelSet);
  if (it != sets.end()) return it->second;
  readstat_label_set_t* set = readstat_add_label_set(
      writer, column.numeric ? READSTAT_TYPE_DOUBLE : READSTAT_TYPE_STRING, column.labelSet.c_str());
  for (const StatValueLabel& value : column.valueLabels) {
    if (value.numeric && column.numeric) readstat_label_double_value(set, value.number, value.label.c_str());
    if (!value.numeric && !column.numeric) readstat_label_string_value(set, value.text.c_str(), value.label.c_str());
  }
  sets[column.labelSet] = set;
  return set;
}

}  // namespace

std::string writeStatFile(StatFormat format, const std::vector<StatOutputColumn>& columns, long rowCount,
                          const std::function<bool(std::vector<StatValue>& row)>& nextRow,
                          const std::function<bool(std::string_view bytes)>& sink, const std::function<bool()>& restart) {
  readstat_writer_t* writer = readstat_writer_init();
  readstat_set_data_writer(writer, writeBytes);
  readstat_label_set_t* yesNo = nullptr;
  std::map<std::string, readstat_label_set_t*> labelSets;
  std::vector<readstat_variable_t*> variables;
  // A Stata text column wider than a str# holds is a strL, its texts written as references.
  std::vector<bool> references;
  for (const StatOutputColumn& column : columns) {
    const bool reference = format == StatFormat::Dta && !column.numeric && column.width > STAT_TEXT_LIMIT;
    const std::size_t limit = format == StatFormat::Sav ? SPSS_TEXT_LIMIT : STAT_TEXT_LIMIT;
    readstat_variable_t* variable =
        column.numeric ? readstat_add_variable(writer, column.name.c_str(), READSTAT_TYPE_DOUBLE, 0)
        : reference    ? readstat_add_variable(writer, column.name.c_str(), READSTAT_TYPE_STRING_REF, 0)
                       : readstat_add_variable(writer, column.name.c_str(), READSTAT_TYPE_STRING,
                                               std::clamp<std::size_t>(column.width, 1, limit));
    references.push_back(reference);
    readstat_variable_set_label(variable, column.label.c_str());
    if (!column.format.empty()) readstat_variable_set_format(variable, column.format.c_str());
    else if (column.numeric && column.whole) readstat_variable_set_format(variable, format == StatFormat::Sav ? "F8.0" : "%8.0g");
    // Stata labels numbers only.
    if (readstat_label_set_t* set = format == StatFormat::Dta && !column.numeric ? nullptr : labelSetOf(writer, column, labelSets))
      readstat_variable_set_label_set(variable, set);
    if (column.yesNo) {
      if (yesNo == nullptr) {
        yesNo = readstat_add_label_set(writer, READSTAT_TYPE_DOUBLE, "yesno");
        readstat_label_double_value(yesNo, 1, "yes");
        readstat_label_double_value(yesNo, 0, "no");
      }
      readstat_variable_set_label_set(variable, yesNo);
    }
    readstat_variable_set_measure(variable, column.numeric && !column.yesNo && column.valueLabels.empty() ? READSTAT_MEASURE_SCALE
                                                                           : READSTAT_MEASURE_NOMINAL);
    variables.push_back(variable);
  }
  const std::optional<std::vector<readstat_string_ref_t*>> refs =
      stringReferences(writer, references, rowCount, nextRow, restart);
  if (!refs) {
    readstat_writer_free(writer);
    return "the scores to write could not be read back";
  }
  std::size_t nextRef = 0;
  void* context = const_cast<std::function<bool(std::string_view)>*>(&sink);
  readstat_error_t error = format == StatFormat::Sav ? readstat_begin_writing_sav(writer, context, rowCount)
                                                     : readstat_begin_writing_dta(writer, context, rowCount);
  std::vector<StatValue> row(columns.size());
  std::string problem;
  for (long n = 0; error == READSTAT_OK && n < rowCount; ++n) {
    if (!nextRow(row)) {
      problem = "the scores to write could not be read back";
      break;
    }
    error = readstat_begin_row(writer);
    for (std::size_t i = 0; i < columns.size() && error == READSTAT_OK; ++i) {
      const StatValue& value = row[i];
      if (references[i]) error = readstat_insert_string_ref(writer, variables[i], (*refs)[nextRef++]);
      else if (value.kind == StatValue::Kind::Missing) error = readstat_insert_missing_value(writer, variables[i]);
      else if (columns[i].numeric) error = readstat_insert_double_value(writer, variables[i], value.number);
      else error = readstat_insert_string_value(writer, variables[i], value.text.c_str());
    }
    if (error == READSTAT_OK) error = readstat_end_row(writer);
  }
  if (error == READSTAT_OK && problem.empty()) error = readstat_end_writing(writer);
  readstat_writer_free(writer);
  if (!problem.empty()) return problem;
  if (error != READSTAT_OK) return std::string("the data file could not be written: ") + readstat_error_message(error);
  return {};
}

}  // namespace batch
