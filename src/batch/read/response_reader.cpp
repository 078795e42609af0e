#include "batch/read/response_reader.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "batch/common/text.h"
#include "batch/read/content_kind.h"
#include "batch/read/input_files.h"

namespace batch {

namespace {

// The files of another reader, without the UTF-8 byte order mark that an
// editor may put at a file's start: the reader of response files would take
// it for an item of 0 and push every answer one item on. The first bytes read
// are kept, to be looked at as an operand's are.
class MarkSkippingReader final : public platform::FileReader {
 public:
  /// keepFirst: the first bytes are kept too (FIRST_KEPT of them).
  MarkSkippingReader(platform::FileReader& files, bool keepFirst) : files_(files), keepFirst_(keepFirst) {}

  platform::Opened openForReading(const std::string& hostPath) override {
    const platform::Opened opened = files_.openForReading(hostPath);
    if (opened.error == platform::FileError::None) atStart_[opened.handle.id] = true;
    return opened;
  }

  platform::BlockRead read(platform::FileHandle handle, char* buffer, std::size_t size) override {
    const auto start = atStart_.find(handle.id);
    if (start == atStart_.end() || !start->second || size < MARK_SIZE) {
      const platform::BlockRead block = files_.read(handle, buffer, size);
      keep(buffer, block.count);
      return block;
    }
    start->second = false;
    // The first bytes, gathered until there are enough to tell the mark (a pipe may give fewer).
    std::size_t have = 0;
    platform::BlockRead block;
    do {
      block = files_.read(handle, buffer + have, size - have);
      have += block.count;
    } while (block.error == platform::FileError::None && block.count > 0 && have < MARK_SIZE);
    if (have >= MARK_SIZE && std::memcmp(buffer, MARK, MARK_SIZE) == 0) {
      std::memmove(buffer, buffer + MARK_SIZE, have - MARK_SIZE);
      have -= MARK_SIZE;
    }
    first_.clear();
    keep(buffer, have);
    // A fault after some bytes is reported by the next read, as the file reports it again.
    if (have == 0) return block;
    return {have, platform::FileError::None, 0};
  }

  /// The first bytes of the file read last (without the mark), when kept.
  const std::string& first() const { return first_; }

  void close(platform::FileHandle handle) override {
    atStart_.erase(handle.id);
    files_.close(handle);
  }

 private:
  void keep(const char* bytes, std::size_t count) {
    if (keepFirst_ && first_.size() < FIRST_KEPT) first_.append(bytes, std::min(count, FIRST_KEPT - first_.size()));
  }

  static constexpr std::size_t FIRST_KEPT = 4096;  // enough for a table's header line
  static constexpr char MARK[] = "\xEF\xBB\xBF";
  static constexpr std::size_t MARK_SIZE = 3;
  platform::FileReader& files_;
  bool keepFirst_;
  std::map<int, bool> atStart_;  // the open files, and whether their first bytes are still to come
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
  MarkSkippingReader unmarked(files, isStandardInput(hostPath));
  SheetReading reading = textio::readResponseFileAt(unmarked, hostPath, excerpt);
  if (isStandardInput(hostPath))
    if (std::string refusal = notResponseFile(unmarked.first()); !refusal.empty()) return {{}, {}, std::move(refusal)};
  return reading;
}

}  // namespace batch
