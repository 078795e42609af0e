/*
 * Writes a sheet's items as number lines and reads them back, by two routes. The channel route
 * goes through the TextFiles table and lets its failures pass to the caller. The host path route
 * drives a NumberItemReader directly and turns a FatalFailure into error text, collecting a
 * warning for each odd item on the way.
 */
#include "textio/response_file.h"

#include "core/number_text.h"
#include "textio/failure.h"
#include "textio/file_failures.h"

namespace textio {

namespace {

/// The most of an item's text that a warning quotes; a longer item is named by its length.
constexpr std::size_t QUOTED_ITEM_LIMIT = 64 * 1024;

/// The warning of an item that LOAD reads although it is no plain number; empty for a plain one.
std::string itemWarning(int item, const NumberItem& read, ItemQuote quote) {
  const std::string_view text = read.text;
  const std::string value = core::shortestNumber(read.value);
  // Tested before plain, so an item past the limit is warned about even when it is a plain number.
  // An item of exactly 65536 bytes is still quoted.
  if (read.length > text.size())
    return "item " + std::to_string(item) + ": an item of " + std::to_string(read.consumed) + " bytes; read as " + value +
           ", as LOAD reads it";
  if (read.plain) return "";
  return "item " + std::to_string(item) + ": " + (text.empty() ? std::string("an empty item") : "\"" + quote(text) + "\"") +
         " is not a plain number; read as " + value + ", as LOAD reads it";
}

}  // namespace

void writeResponseFile(TextFiles& files, std::string_view name, const core::ScoreSheet& sheet) {
  files.openForOutput(name, RESPONSE_CHANNEL);
  for (int item = 1; item <= core::ITEM_COUNT; ++item) files.writeNumberLine(RESPONSE_CHANNEL, sheet[item]);
  // Reached only when every line was written; a failure thrown earlier skips it, so the old file
  // is not replaced.
  files.closeAll();
}

void readResponseFile(TextFiles& files, std::string_view name, core::ScoreSheet& sheet) {
  files.openForInput(name, RESPONSE_CHANNEL);
  // Items go straight into the caller's sheet: a failure at item 5 leaves 1 to 4 new and the rest
  // as they were.
  for (int item = 1; item <= core::ITEM_COUNT; ++item) sheet[item] = files.readNumberItem(RESPONSE_CHANNEL);
  files.closeAll();
}

ResponseReading readResponseFileAt(platform::FileReader& files, const std::string& hostPath, ItemQuote quote) {
  ResponseReading reading;
  const platform::Opened opened = files.openForReading(hostPath);
  if (opened.error != platform::FileError::None) {
    reading.error = failureText(fileFailure(opened.error, FileOperation::OpenForInput));
    return reading;
  }
  // Closed however the reading ends, a signal's stop included.
  struct Closer {
    platform::FileReader& files;
    platform::FileHandle handle;
    ~Closer() { files.close(handle); }
  } closer{files, opened.handle};
  NumberItemReader reader(files, opened.handle);
  int item = 1;
  try {
    for (; item <= core::ITEM_COUNT; ++item) {
      const NumberItem read = reader.next(QUOTED_ITEM_LIMIT);
      reading.sheet[item] = read.value;
      if (std::string warning = itemWarning(item, read, quote); !warning.empty())
        reading.warnings.push_back(std::move(warning));
    }
  } catch (const FatalFailure& failure) {
    const std::string text(failureText(failure.failure));
    if (failure.failure == Failure::InputPastEndOfFile) {
      // The failing item was not stored, hence the minus one: running out at item 11 reports 10
      // items.
      reading.error = text + ": the file ends after " + std::to_string(item - 1) + " of " +
                      std::to_string(core::ITEM_COUNT) + " items";
    } else {
      reading.error = text + " at item " + std::to_string(item);
    }
  }
  return reading;
}

}  // namespace textio
