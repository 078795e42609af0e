#pragma once
// The bytes of a text table before the CSV reader takes them: a UTF-16 file
// with a byte order mark (a spreadsheet's "Unicode text") is turned into UTF-8
// as it is read, and the header line is read ahead so that the separator can
// be taken from it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace batch {

/// The separator that the header line uses most, outside quotes: a comma, a
/// semicolon or a tab (a tie goes to that order); a comma when it holds none.
char sniffSeparator(std::string_view headerLine);

/// The shown name of a separator: ',' ';' or "tab".
std::string separatorName(char separator);

/// A source of byte blocks as the CSV reader takes them, UTF-8 whatever the
/// file's encoding; the first line can be looked at before it is read.
class TableBytes {
 public:
  using BlockSource = std::function<platform::BlockRead(char* buffer, std::size_t size)>;

  explicit TableBytes(BlockSource source);

  /// The bytes up to the first line end (at most 64 KiB), read ahead and kept for read().
  std::string_view firstLine();
  /// True when the file began with a UTF-16 byte order mark.
  bool wasUtf16();
  /// The next block of UTF-8 bytes; none at the end.
  platform::BlockRead read(char* buffer, std::size_t size);

 private:
  enum class Encoding { Unknown, Bytes, Utf16Little, Utf16Big };
  // Adds the next block of the source, converted, to pending_; false at the end or on an error.
  bool fill();
  void start();
  void convert(const char* bytes, std::size_t count);

  BlockSource source_;
  Encoding encoding_ = Encoding::Unknown;
  std::string pending_;  // converted bytes not yet given out
  std::size_t given_ = 0;
  std::string carry_;        // bytes of an unfinished UTF-16 unit or pair
  bool ended_ = false;
  platform::FileError error_ = platform::FileError::None;
};

}  // namespace batch
