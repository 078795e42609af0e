// SPSS, Stata and SAS files over arbitrary bytes, through ReadStat's parsers
// fed from memory by the reader's own callbacks: every file is read or refused
// with a message; the columns come once, before any row; every row has a value
// for each column; a numeric column's value is empty or a number written out
// in full that reads back, or in a column of a date format a date (and time)
// in ISO 8601.
//
// Input: one byte for the kind of file, then the file.

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/read/stat_file.h"
#include "fuzz_check.h"

using fuzzing::check;

namespace {

// YYYY-MM-DD, with THH:MM:SS after it for a date-time.
bool isIsoTime(std::string_view text, bool withTime) {
  const std::string_view shape = withTime ? "dddd-dd-ddTdd:dd:dd" : "dddd-dd-dd";
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i)
    if (shape[i] == 'd' ? text[i] < '0' || text[i] > '9' : text[i] != shape[i]) return false;
  return true;
}

bool isNumberInFull(std::string_view text) {
  double number = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, number, std::chars_format::fixed);
  return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static constexpr batch::TableKind KINDS[] = {batch::TableKind::Spss, batch::TableKind::SpssPortable,
                                               batch::TableKind::Stata, batch::TableKind::Sas,
                                               batch::TableKind::SasTransport};
  const batch::TableKind kind = KINDS[data[0] % 5];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<batch::StatColumn> columns;
  bool announced = false;
  long rows = 0;
  batch::StatRows handlers{
      [&](const std::vector<batch::StatColumn>& given) {
        check(!announced, "the columns come once");
        announced = true;
        columns = given;
        return true;
      },
      [&](long row, const batch::RowFields& values) {
        check(announced, "the columns come before the rows");
        check(row == ++rows, "rows are numbered from 1 in order");
        check(values.size() == columns.size(), "a value for every column");
        for (std::size_t i = 0; i < values.size(); ++i) {
          if (!columns[i].numeric || values[i].empty()) continue;
          const batch::StatTime time = columns[i].time;
          if (time != batch::StatTime::None) {
            const bool withTime = time == batch::StatTime::SpssDateTime || time == batch::StatTime::StataDateTime;
            // A number out of the years 1 to 9999 stays a number.
            check(isIsoTime(values[i], withTime) || isNumberInFull(values[i]), "a date is ISO 8601 or a number");
            continue;
          }
          check(isNumberInFull(values[i]), "a numeric value is a number in full");
        }
        return rows < 100000;
      }};
  const std::string error = batch::readStatBytes(bytes, kind, handlers);
  check(error.empty() || error.find("not a readable data file: ") == 0, "a refusal names the fault");
  return 0;
}
