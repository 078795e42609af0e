#include "batch/read/response_reader.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "batch/common/text.h"
#include "batch/read/content_kind.h"
#include "batch/read/input_files.h"

namespace batch {

namespace {

// The files of another reader as the plain text that scl90 saves: without the
// UTF-8 byte order mark that an editor may put at a file's start (the reader
// of response files would take it for an item of 0 and push every answer one
// item on), and a UTF-16 file (a "Unicode" save, marked by its byte order
// mark) as its characters, one byte each (any beyond ASCII as '?'), where it
// would be every other byte a NUL. The first bytes read are kept, to be looked
// at as an operand's are.
class PlainTextReader final : public platform::FileReader {
 public:
  /// keepFirst: the first bytes are kept too (FIRST_KEPT of them).
  PlainTextReader(platform::FileReader& files, bool keepFirst) : files_(files), keepFirst_(keepFirst) {}

  platform::Opened openForReading(const std::string& hostPath) override {
    const platform::Opened opened = files_.openForReading(hostPath);
    if (opened.error == platform::FileError::None) open_[opened.handle.id] = OpenFile{};
    return opened;
  }

  platform::BlockRead read(platform::FileHandle handle, char* buffer, std::size_t size) override {
    const auto found = open_.find(handle.id);
    if (found == open_.end() || size < MARK_SIZE) return files_.read(handle, buffer, size);
    OpenFile& file = found->second;
    if (file.atStart) return readStart(handle, file, buffer, size);
    if (file.encoding == Encoding::Bytes) {
      const platform::BlockRead block = files_.read(handle, buffer, size);
      keep(buffer, block.count);
      return block;
    }
    return readWide(handle, file, buffer, size);
  }

  /// The first bytes of the file read last (without the mark, one byte a character), when kept.
  const std::string& first() const { return first_; }

  void close(platform::FileHandle handle) override {
    open_.erase(handle.id);
    files_.close(handle);
  }

 private:
  enum class Encoding { Bytes, LittleEndian, BigEndian };
  struct OpenFile {
    bool atStart = true;
    Encoding encoding = Encoding::Bytes;
    std::string pending;  // a UTF-16 file's bytes of a character not yet whole
  };

  // The first bytes, gathered until there are enough to tell the mark (a pipe may give fewer).
  platform::BlockRead readStart(platform::FileHandle handle, OpenFile& file, char* buffer, std::size_t size) {
    file.atStart = false;
    std::size_t have = 0;
    platform::BlockRead block;
    do {
      block = files_.read(handle, buffer + have, size - have);
      have += block.count;
    } while (block.error == platform::FileError::None && block.count > 0 && have < MARK_SIZE);
    std::size_t mark = 0;
    if (have >= MARK_SIZE && std::memcmp(buffer, "\xEF\xBB\xBF", MARK_SIZE) == 0) mark = MARK_SIZE;
    else if (have >= 2 && std::memcmp(buffer, "\xFF\xFE", 2) == 0) mark = 2, file.encoding = Encoding::LittleEndian;
    else if (have >= 2 && std::memcmp(buffer, "\xFE\xFF", 2) == 0) mark = 2, file.encoding = Encoding::BigEndian;
    file.pending.assign(buffer + mark, have - mark);
    first_.clear();
    if (file.encoding != Encoding::Bytes) {
      have = narrowPending(file, buffer);
      if (have == 0) return readWide(handle, file, buffer, size);  // not one whole character yet
    } else {
      have = takePending(file, buffer);
    }
    keep(buffer, have);
    // A fault after some bytes is reported by the next read, as the file reports it again.
    if (have == 0) return block;
    return {have, platform::FileError::None, 0};
  }

  // A UTF-16 file's next characters, read two bytes each.
  platform::BlockRead readWide(platform::FileHandle handle, OpenFile& file, char* buffer, std::size_t size) {
    std::string wide(2 * size, '\0');
    for (;;) {
      const platform::BlockRead block = files_.read(handle, wide.data(), wide.size() - file.pending.size());
      file.pending.append(wide.data(), block.count);
      const std::size_t have = narrowPending(file, buffer);
      keep(buffer, have);
      if (have > 0) return {have, platform::FileError::None, 0};
      if (block.error != platform::FileError::None || block.count == 0) return block;
    }
  }

  static std::size_t takePending(OpenFile& file, char* buffer) {
    const std::size_t count = file.pending.size();
    std::memcpy(buffer, file.pending.data(), count);
    file.pending.clear();
    return count;
  }

  // The whole characters of the bytes held, one byte each; the odd byte stays held.
  static std::size_t narrowPending(OpenFile& file, char* buffer) {
    const bool little = file.encoding == Encoding::LittleEndian;
    const std::size_t count = file.pending.size() / 2;
    for (std::size_t i = 0; i < count; ++i) {
      const auto low = static_cast<unsigned char>(file.pending[2 * i + (little ? 0 : 1)]);
      const auto high = static_cast<unsigned char>(file.pending[2 * i + (little ? 1 : 0)]);
      buffer[i] = high == 0 && low < 0x80 ? static_cast<char>(low) : '?';
    }
    file.pending.erase(0, 2 * count);
    return count;
  }

  void keep(const char* bytes, std::size_t count) {
    if (keepFirst_ && first_.size() < FIRST_KEPT) first_.append(bytes, std::min(count, FIRST_KEPT - first_.size()));
  }

  static constexpr std::size_t FIRST_KEPT = 4096;  // enough for a table's header line
  static constexpr std::size_t MARK_SIZE = 3;
  platform::FileReader& files_;
  bool keepFirst_;
  std::map<int, OpenFile> open_;  // the open files, by their handles
  std::string first_;
};

// Why standard input, given as a response file, is none by its first bytes
// (an operand's are looked at before it is read; standard input's can be only
// as it is read); empty when it is one.
std::string notResponseFile(std::string_view first) {
  const ContentLook look = lookAtContent(first);
  switch (look.kind) {
    case ContentLook::Kind::ResponseFile: return "";
    case ContentLook::Kind::Refused: return look.refusal;
    case ContentLook::Kind::Table: break;
  }
  return look.tableKind == TableKind::Text
             ? "a table, not a response file; give it as --csv -"
             : "an SPSS, Stata, SAS or Excel file, not a response file; save it as a file and give --table FILE";
}

}  // namespace

SheetReading readResponseFile(platform::FileReader& files, const std::string& hostPath) {
  PlainTextReader unmarked(files, isStandardInput(hostPath));
  SheetReading reading = textio::readResponseFileAt(unmarked, hostPath, excerpt);
  if (isStandardInput(hostPath))
    if (std::string refusal = notResponseFile(unmarked.first()); !refusal.empty()) return {{}, {}, std::move(refusal)};
  return reading;
}

}  // namespace batch
