// SPSS, Stata and SAS files over arbitrary bytes, through ReadStat's parsers
// fed from memory by the reader's own callbacks: every file is read or refused
// with a message; the columns come once, before any row; every row has a value
// for each column; a numeric column's value is empty or a number written out
// in full that reads back.
//
// Input: one byte for the kind of file, then the file.

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/read/stat_file.h"
#include "fuzz_check.h"

using fuzzing::check;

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
      [&](long row, const std::vector<std::string>& values) {
        check(announced, "the columns come before the rows");
        check(row == ++rows, "rows are numbered from 1 in order");
        check(values.size() == columns.size(), "a value for every column");
        for (std::size_t i = 0; i < values.size(); ++i) {
          if (!columns[i].numeric || values[i].empty()) continue;
          double number = 0;
          const char* end = values[i].data() + values[i].size();
          const auto result = std::from_chars(values[i].data(), end, number, std::chars_format::fixed);
          check(result.ec == std::errc() && result.ptr == end, "a numeric value is a number in full");
        }
        return rows < 100000;
      }};
  const std::string error = batch::readStatBytes(bytes, kind, handlers);
  check(error.empty() || error.find("not a readable data file: ") == 0, "a refusal names the fault");
  return 0;
}
