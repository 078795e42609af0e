/*
 * Reads a subject's answers from one file into a sheet, item by item from 1 to ITEM_COUNT. An item
 * that is not a plain number keeps the value read for it and adds a warning, while a fatal failure
 * ends the reading with an error. Items stored before the failure stay in the sheet, so error must
 * be looked at first.
 */
#include "batch/response_reader.h"

#include "batch/text.h"
#include "textio/failure.h"
#include "textio/file_failures.h"
#include "textio/text_file.h"

namespace batch {

namespace {

/// The most of an item's text that a warning quotes; a longer item is named by its length.
constexpr std::size_t QUOTED_ITEM_LIMIT = 64 * 1024;

}  // namespace

SheetReading readResponseFile(platform::FileReader& files, const std::string& hostPath) {
  SheetReading reading;
  const platform::Opened opened = files.openForReading(hostPath);
  if (opened.error != platform::FileError::None) {
    reading.error = textio::failureText(textio::fileFailure(opened.error, textio::FileOperation::OpenForInput));
    return reading;
  }
  // Closed however the reading ends, a signal's stop included.
  struct Closer {
    platform::FileReader& files;
    platform::FileHandle handle;
    ~Closer() { files.close(handle); }
  } closer{files, opened.handle};
  // Declared after closer and so destroyed before it: the handle outlives its reader.
  textio::NumberItemReader reader(files, opened.handle);
  // Declared outside the try block so that the handler knows which item failed.
  int item = 1;
  try {
    for (; item <= core::ITEM_COUNT; ++item) {
      const textio::NumberItem read = reader.next(QUOTED_ITEM_LIMIT);
      const float value = read.value;
      reading.sheet[item] = value;
      const std::string_view text = read.text;
      // The text is shorter than the item when the quoting limit cut it, so the warning gives a
      // size instead of a quotation.
      if (read.length > text.size()) {
        reading.warnings.push_back("item " + std::to_string(item) + ": an item of " + std::to_string(read.consumed) +
                                   " bytes; read as " + shortestNumber(value) + ", as LOAD reads it");
      } else if (!read.plain) {
        reading.warnings.push_back("item " + std::to_string(item) + ": " +
                                   (text.empty() ? std::string("an empty item") : "\"" + excerpt(text) + "\"") +
                                   " is not a plain number; read as " + shortestNumber(value) + ", as LOAD reads it");
      }
    }
  } catch (const textio::FatalFailure& failure) {
    const std::string text(textio::failureText(failure.failure));
    if (failure.failure == textio::Failure::InputPastEndOfFile) {
      // The item that failed was not read: an end met at item 41 is reported as after 40.
      reading.error = text + ": the file ends after " + std::to_string(item - 1) + " of 90 items";
    } else {
      reading.error = text + " at item " + std::to_string(item);
    }
  }
  return reading;
}

}  // namespace batch
