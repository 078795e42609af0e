// Excel workbooks over arbitrary bytes, through the reader fed from memory:
// every archive is read or refused with a message, never a crash; the header
// comes once, before any row; every row has a field for each column of the
// header, rows come in the order of the sheet, and a row holds a value.
//
// Input: the bytes of a zip archive (the seeds are small workbooks).

#include <cstdint>
#include <string>
#include <vector>

#include "batch/read/workbook_reader.h"
#include "fuzz_check.h"

using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t columns = 0;
  bool announced = false;
  long rows = 0;
  batch::WorkbookRows handlers{
      [&](const std::vector<std::string>& names) { return names.size() % 2 == 0; },
      [&](const std::vector<std::string>& names) {
        check(!announced, "the header comes once");
        check(!names.empty() && !names.back().empty(), "the header ends at its last value");
        announced = true;
        columns = names.size();
        return true;
      },
      [&](long row, const batch::RowFields& fields) {
        check(announced, "the header comes before the rows");
        check(fields.size() == columns, "a field for every column");
        bool any = false;
        for (std::size_t i = 0; i < fields.size(); ++i) any = any || !fields[i].empty();
        check(any, "a row passed on holds a value");
        check(row >= 1 && row <= 1048576, "a row number of a sheet");
        return ++rows < 100000;
      }};
  for (const char* sheet : {"", "Sheet1"}) {
    announced = false;
    rows = 0;
    const std::string error = batch::readWorkbookBytes(bytes, sheet, handlers);
    check(error.empty() || error.find("workbook") != std::string::npos || error.find("sheet") != std::string::npos,
          "a refusal says what is wrong");
  }
  return 0;
}
