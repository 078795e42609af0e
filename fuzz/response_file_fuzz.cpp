// The response-file reader over a file of arbitrary bytes: every read gives a
// value or fails with a failure of the program, never anything else; the
// items do not depend on how the host cuts the file into blocks, nor on
// whether the reader reports their texts; a read error fails with the file closed.
//
// Input: one byte for the block size of the short reads, one for the read
// that fails, then the file's contents.

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "memory_files.h"
#include "textio/text_file.h"

using fuzzing::check;

namespace {

/// What reading the file item by item gave: the values, then the failure.
struct Items {
  std::vector<uint32_t> bits;  // the values as bit patterns, so that -0 and 0 differ
  textio::Failure failure = textio::Failure::InputPastEndOfFile;
  friend bool operator==(const Items&, const Items&) = default;
};

Items readAll(const std::string& contents, std::size_t blockLimit, int failingRead, bool withText = false) {
  fuzzing::MemoryFiles files;
  files.files["RESP.DAT"] = contents;
  files.blockLimit = blockLimit;
  files.failingRead = failingRead;
  Items items;
  {
    textio::TextFiles table(files);
    table.openForInput("resp.dat", 1);
    // Each value takes at least one byte, so the reads end.
    for (std::size_t read = 0;; ++read) {
      check(read <= contents.size(), "a read that gives a value takes at least one byte");
      try {
        float value;
        if (withText) {
          // The item's text as the reader reports it: at most what was asked for, never more
          // than the item, which is never more than the bytes the read took.
          const textio::NumberItem item = table.readNumberItem(1, 16);
          check(item.text.size() <= 16 && item.text.size() <= item.length && item.length <= item.consumed,
                "an item's text, length and bytes taken agree");
          check(item.text.find_first_of(" ,\r\n") == std::string::npos, "an item's text holds no separator");
          value = item.value;
        } else {
          value = table.readNumberItem(1);
        }
        check(std::isfinite(value), "a value is a finite single");
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        items.bits.push_back(bits);
      } catch (const textio::FatalFailure& fatal) {
        items.failure = fatal.failure;
        break;
      }
    }
    if (items.failure == textio::Failure::InputPastEndOfFile) {
      // Once the end has been met, every later read meets it again.
      for (int again = 0; again < 2; ++again) {
        try {
          table.readNumberItem(1);
          check(false, "a read after the end gives no value");
        } catch (const textio::FatalFailure& fatal) {
          check(fatal.failure == textio::Failure::InputPastEndOfFile, "the end is met again");
        }
      }
      check(files.openCount() == 1, "the file stays open after the end");
    }
    table.closeAll();
    check(table.file(1) == nullptr, "closeAll closes the channel");
  }
  check(files.openCount() == 0, "no file is left open");
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::size_t blockLimit = data[0] % 64 + 1;
  const int failingRead = data[1] % 8 + 1;
  const std::string contents(reinterpret_cast<const char*>(data) + 2, size - 2);

  const Items whole = readAll(contents, 0, 0);
  check(whole.failure == textio::Failure::InputPastEndOfFile || whole.failure == textio::Failure::Overflow ||
            whole.failure == textio::Failure::TypeMismatch,
        "reading ends at the end, or with Overflow or Type mismatch");

  check(readAll(contents, blockLimit, 0, true) == whole, "reading with the items' texts reads the same items");

  const Items shortBlocks = readAll(contents, blockLimit, 0);
  check(shortBlocks == whole,
        "short blocks read the same items");

  // A device error on some read: the items before it, then Device I/O error.
  const Items broken = readAll(contents, blockLimit, failingRead);
  check(broken.bits.size() <= whole.bits.size() &&
            std::equal(broken.bits.begin(), broken.bits.end(), whole.bits.begin()),
        "the items before a read error are the same");
  check(broken.failure == textio::Failure::DeviceIoError || broken == whole, "a read error is a Device I/O error");
  return 0;
}
