#include "batch/read/response_reader.h"

#include <cstring>
#include <map>

#include "batch/common/text.h"

namespace batch {

namespace {

// The files of another reader, without the UTF-8 byte order mark that an
// editor may put at a file's start: the reader of response files would take
// it for an item of 0 and push every answer one item on.
class MarkSkippingReader final : public platform::FileReader {
 public:
  explicit MarkSkippingReader(platform::FileReader& files) : files_(files) {}

  platform::Opened openForReading(const std::string& hostPath) override {
    const platform::Opened opened = files_.openForReading(hostPath);
    if (opened.error == platform::FileError::None) atStart_[opened.handle.id] = true;
    return opened;
  }

  platform::BlockRead read(platform::FileHandle handle, char* buffer, std::size_t size) override {
    const auto start = atStart_.find(handle.id);
    if (start == atStart_.end() || !start->second || size < MARK_SIZE) return files_.read(handle, buffer, size);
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
    // A fault after some bytes is reported by the next read, as the file reports it again.
    if (have == 0) return block;
    return {have, platform::FileError::None, 0};
  }

  void close(platform::FileHandle handle) override {
    atStart_.erase(handle.id);
    files_.close(handle);
  }

 private:
  static constexpr char MARK[] = "\xEF\xBB\xBF";
  static constexpr std::size_t MARK_SIZE = 3;
  platform::FileReader& files_;
  std::map<int, bool> atStart_;  // the open files, and whether their first bytes are still to come
};

}  // namespace

SheetReading readResponseFile(platform::FileReader& files, const std::string& hostPath) {
  MarkSkippingReader unmarked(files);
  return textio::readResponseFileAt(unmarked, hostPath, excerpt);
}

}  // namespace batch
