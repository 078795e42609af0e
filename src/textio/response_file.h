#pragma once
// The response file: one subject's answers, ITEM_COUNT number lines in item
// order, each the item's NumberText and CR LF. scl90 saves and loads it, the
// form writes it and the companion scores it, all through this one writer and
// reader, on the text files' channel RESPONSE_CHANNEL.

#include <string>
#include <string_view>
#include <vector>

#include "core/sheet.h"
#include "platform/files.h"
#include "textio/text_file.h"

namespace textio {

/// The channel that a response file is opened on.
inline constexpr int RESPONSE_CHANNEL = 1;

/// Writes items 1 to ITEM_COUNT of the sheet to the file of the name (as the
/// text files turn a name into a file), in place of an old one, and closes it.
/// Fails as the text files do; the caller abandons them then.
void writeResponseFile(TextFiles& files, std::string_view name, const core::ScoreSheet& sheet);

/// Reads the first ITEM_COUNT number items of the file of the name into items
/// 1 to ITEM_COUNT of the sheet, as LOAD reads them, and closes it. Fails as
/// the text files do; the items read before the failure are in the sheet.
void readResponseFile(TextFiles& files, std::string_view name, core::ScoreSheet& sheet);

/// What was read of a response file at a host path, failures as texts.
struct ResponseReading {
  core::ScoreSheet sheet{};           ///< items 1 to ITEM_COUNT as LOAD gives them
  std::vector<std::string> warnings;  ///< one per item that LOAD reads although it is not a plain number
  std::string error;                  ///< empty when every item was read
};

/// How a warning quotes the text of an item (the companion shows it escaped and cut short).
using ItemQuote = std::string (*)(std::string_view text);

/// Reads the first ITEM_COUNT number items of the file at hostPath (any path
/// that the file system opens) as readResponseFile does, and notes the items
/// that are not plain numbers; never fails, and always closes the file.
ResponseReading readResponseFileAt(platform::FileReader& files, const std::string& hostPath, ItemQuote quote);

}  // namespace textio
