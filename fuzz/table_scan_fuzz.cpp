// A text table read for scoring over arbitrary bytes: the encoding, the
// separator taken from the header, the layout with --items, --id, --keep and
// --group-by, the rows and the coding of the whole table. Whatever the block
// size and however few rows are held before the table is read a second time,
// the same rows and failures come out, in the same order; a table refused for
// its coding gives no row; rows come in the order of their lines.
//
// Input: one byte for the block size, one of choices, then the table.

#include <cstdint>
#include <string>
#include <vector>

#include "batch/read/table_scan.h"
#include "fuzz_check.h"
#include "memory_files.h"

using fuzzing::check;

namespace {

struct Event {
  bool failed;
  long line;
  std::string text;  // the subject and the answers, or the message
  friend bool operator==(const Event&, const Event&) = default;
};

std::vector<Event> scan(const std::string& table, std::size_t block, const batch::TableReading& reading,
                        std::optional<char> delimiter) {
  fuzzing::MemoryFiles files;
  files.files["T"] = table;
  files.blockLimit = block;
  std::vector<Event> events;
  batch::TableScanEvents handlers{
      [&](const batch::TableSubject& subject) {
        std::string text = subject.row.subject + "|" + subject.row.error + "|" + subject.group;
        for (int item = 1; item <= core::ITEM_COUNT && subject.row.error.empty(); ++item)
          text += std::to_string(subject.row.sheet[item]) + ",";
        for (const std::string& kept : subject.kept) text += "|" + kept;
        check(subject.kept.size() == reading.columns.keep.size(), "a field for every kept column");
        events.push_back({false, subject.line, text});
      },
      [&](long line, const std::string& message) {
        check(!message.empty(), "a failure says why");
        events.push_back({true, line, message});
      }};
  batch::scanTable(files, batch::TableFile{"/T", batch::TableKind::Text, delimiter}, reading, handlers);
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t block = 1 + data[0] % 64;
  const uint8_t choices = data[1];
  const std::string table(reinterpret_cast<const char*>(data) + 2, size - 2);

  batch::TableReading reading;
  reading.coding.fromOneToFive = (choices & 1) != 0;
  if (choices & 2) reading.columns.itemPrefix = "q";
  if (choices & 4) reading.columns.idColumn = "id";
  if (choices & 8) reading.columns.keep = {"age", "id"};
  if (choices & 16) reading.columns.groupColumn = "sex";
  if (choices & 32) reading.missing.extra = {"99"};
  const std::optional<char> delimiter = (choices & 64) ? std::optional<char>(';') : std::nullopt;

  reading.holdLimit = 1u << 20;
  const std::vector<Event> whole = scan(table, 0, reading, delimiter);
  reading.holdLimit = 1 + (choices >> 7);
  const std::vector<Event> read_twice = scan(table, block, reading, delimiter);
  check(whole == read_twice, "short blocks and a second reading give the same rows");

  long last = 0;
  bool refused = false;
  for (const Event& event : whole) {
    if (event.failed && event.line == 0 && event.text.find("the answers look coded") == 0) refused = true;
    if (!event.failed) {
      check(event.line > last, "rows come in the order of their lines");
      last = event.line;
    }
  }
  if (refused)
    for (const Event& event : whole) check(event.failed, "a table refused for its coding gives no row");
  return 0;
}
