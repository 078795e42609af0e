/*
 * Hands a text table on as UTF-8 and picks its column separator from the header line. Whichever
 * reading method is called first settles the encoding from the byte order mark; after that, blocks
 * pass through convert() into pending_, where given_ marks how much has been handed out. Looking
 * at the first line leaves given_ alone, so read() still returns those bytes. Plain bytes are not
 * converted and, once the look-ahead is used up, bypass pending_.
 */
#include "batch/read/table_bytes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace batch {

namespace {
constexpr std::size_t BLOCK = 64 * 1024;
constexpr std::size_t FIRST_LINE_LIMIT = 64 * 1024;

// The branch sets the length by the size of the code: 0x20AC is below 0x10000 and becomes the
// three bytes E2 82 AC.
void appendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}
}  // namespace

char sniffSeparator(std::string_view headerLine) {
  std::size_t commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (char c : headerLine) {
    // A doubled quote inside a quoted name flips the state twice, so it stays quoted.
    if (c == '"') quoted = !quoted;
    else if (quoted) continue;
    else if (c == '\n') break;
    else if (c == ',') ++commas;
    else if (c == ';') ++semicolons;
    else if (c == '\t') ++tabs;
  }
  // One semicolon and one tab give a semicolon, since a tab must outnumber both others.
  if (semicolons > commas && semicolons >= tabs) return ';';
  if (tabs > commas && tabs > semicolons) return '\t';
  return ',';
}

std::string separatorName(char separator) {
  if (separator == '\t') return "tab";
  return std::string("'") + separator + "'";
}

TableBytes::TableBytes(BlockSource source) : source_(std::move(source)) {}

void TableBytes::convert(const char* bytes, std::size_t count) {
  if (encoding_ == Encoding::Bytes) {
    pending_.append(bytes, count);
    return;
  }
  carry_.append(bytes, count);
  const bool little = encoding_ == Encoding::Utf16Little;
  std::size_t i = 0;
  auto unitAt = [&](std::size_t at) {
    const auto a = static_cast<unsigned char>(carry_[at]), b = static_cast<unsigned char>(carry_[at + 1]);
    return static_cast<uint32_t>(little ? (b << 8 | a) : (a << 8 | b));
  };
  while (i + 2 <= carry_.size()) {
    const uint32_t unit = unitAt(i);
    if (unit >= 0xD800 && unit < 0xDC00) {
      // Stopping here leaves the half in carry_, so that the next block completes it.
      if (i + 4 > carry_.size()) break;  // the pair's second half is still to come
      const uint32_t low = unitAt(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        // The units D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        appendUtf8(pending_, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 4;
        continue;
      }
      appendUtf8(pending_, 0xFFFD);  // a lone half is shown as the replacement character
      // Only the lone half is skipped; the unit after it is decoded on its own in the next round.
      i += 2;
      continue;
    }
    appendUtf8(pending_, unit >= 0xDC00 && unit < 0xE000 ? 0xFFFD : unit);
    i += 2;
  }
  // At most three bytes stay: a first half and one odd byte.
  carry_.erase(0, i);
}

void TableBytes::start() {
  std::vector<char> block(BLOCK);
  // The two bytes of a byte order mark may come in two blocks.
  std::string head;
  while (head.size() < 2 && !ended_) {
    const platform::BlockRead read = source_(block.data(), block.size());
    if (read.error != platform::FileError::None) error_ = read.error;
    if (read.error != platform::FileError::None || read.count == 0) ended_ = true;
    head.append(block.data(), read.count);
  }
  if (head.size() >= 2 && head[0] == '\xFF' && head[1] == '\xFE') encoding_ = Encoding::Utf16Little;
  else if (head.size() >= 2 && head[0] == '\xFE' && head[1] == '\xFF') encoding_ = Encoding::Utf16Big;
  else encoding_ = Encoding::Bytes;
  // Without a mark the bytes read to look for it are content and are kept; with one, its two bytes
  // are dropped.
  if (encoding_ == Encoding::Bytes) convert(head.data(), head.size());
  else convert(head.data() + 2, head.size() - 2);
}

bool TableBytes::fill() {
  if (encoding_ == Encoding::Unknown) {
    start();
    // True even when the source was empty: callers loop, and the next call reports the end through
    // ended_.
    return true;
  }
  if (ended_) return false;
  std::vector<char> block(BLOCK);
  const platform::BlockRead read = source_(block.data(), block.size());
  if (read.error != platform::FileError::None) error_ = read.error;
  if (read.error != platform::FileError::None || read.count == 0) {
    ended_ = true;
    if (!carry_.empty()) {
      appendUtf8(pending_, 0xFFFD);  // an odd byte at the end
      carry_.clear();
      // The replacement character still has to be handed out, so the end or error is reported by
      // the next call.
      return true;
    }
    return false;
  }
  convert(block.data(), read.count);
  return true;
}

bool TableBytes::wasUtf16() {
  if (encoding_ == Encoding::Unknown) start();
  return encoding_ == Encoding::Utf16Little || encoding_ == Encoding::Utf16Big;
}

// The view points into pending_, so it holds only until the next read(). Without a line end it is
// whatever was read ahead, which can pass the limit by part of a block.
std::string_view TableBytes::firstLine() {
  if (encoding_ == Encoding::Unknown) start();
  for (;;) {
    const std::size_t end = pending_.find('\n', given_);
    if (end != std::string::npos) return std::string_view(pending_).substr(given_, end - given_);
    if (pending_.size() - given_ >= FIRST_LINE_LIMIT || !fill()) break;
  }
  return std::string_view(pending_).substr(given_);
}

platform::BlockRead TableBytes::read(char* buffer, std::size_t size) {
  // Plain bytes past what was read ahead go straight through.
  if (given_ == pending_.size() && encoding_ == Encoding::Bytes && !ended_) {
    pending_.clear();
    given_ = 0;
    const platform::BlockRead read = source_(buffer, size);
    if (read.error != platform::FileError::None) error_ = read.error;
    if (read.error != platform::FileError::None || read.count == 0) ended_ = true;
    return read;
  }
  // A fill can add nothing, as when a block holds half a unit, so this repeats: a count of 0 would
  // look like the end.
  while (given_ == pending_.size()) {
    pending_.clear();
    given_ = 0;
    if (!fill()) return platform::BlockRead{0, error_};
  }
  const std::size_t count = std::min(size, pending_.size() - given_);
  pending_.copy(buffer, count, given_);
  given_ += count;
  return platform::BlockRead{count, platform::FileError::None};
}

}  // namespace batch
