#include "batch/response_reader.h"

#include "batch/text.h"
#include "textio/failure.h"
#include "textio/text_file.h"

namespace batch {

namespace {

constexpr int CHANNEL = 1;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// Passes a file system through and keeps the bytes that were read, so that
/// the text of each item can be looked at after the reader took it.
class RecordingFiles final : public platform::FileSystem {
 public:
  explicit RecordingFiles(platform::FileSystem& host) : host_(host) {}

  std::string currentDirectory() override { return host_.currentDirectory(); }
  platform::Resolution resolve(bool absolute, const std::vector<std::string>& components) override {
    return host_.resolve(absolute, components);
  }
  platform::Opened openForReading(const std::string& hostPath) override { return host_.openForReading(hostPath); }
  platform::Opened beginReplacement(const std::string& hostPath) override { return host_.beginReplacement(hostPath); }
  platform::FileError write(platform::FileHandle handle, std::string_view bytes) override {
    return host_.write(handle, bytes);
  }
  platform::FileError commit(platform::FileHandle handle) override { return host_.commit(handle); }
  void discard(platform::FileHandle handle) override { host_.discard(handle); }
  platform::BlockRead read(platform::FileHandle handle, char* buffer, std::size_t size) override {
    platform::BlockRead block = host_.read(handle, buffer, size);
    if (block.error == platform::FileError::None) {
      recorded_.append(buffer, block.count);
      delivered_ += block.count;
      // Only the newest bytes are kept, so that an item of any length costs bounded memory;
      // the reader holds at most one block ahead of what it consumed, well within the window.
      if (recorded_.size() > 2 * RECORD_WINDOW) {
        const std::size_t dropped = recorded_.size() - RECORD_WINDOW;
        recorded_.erase(0, dropped);
        base_ += dropped;
      }
    }
    return block;
  }
  void close(platform::FileHandle handle) override { host_.close(handle); }

  /// The bytes of one item taken by the reader.
  struct Taken {
    std::string_view bytes;  ///< from the last taken position to the reader's; valid until the next read
    std::size_t length = 0;  ///< how many bytes that is; more than bytes holds when the item outgrew the window
  };

  /// The bytes from the last taken position to the reader's position now,
  /// given the bytes that the reader holds but has not consumed.
  Taken take(std::size_t unconsumed) {
    const std::size_t end = delivered_ - unconsumed;
    Taken taken{{}, end - taken_};
    if (taken_ >= base_) taken.bytes = std::string_view(recorded_).substr(taken_ - base_, end - taken_);
    taken_ = end;
    return taken;
  }

 private:
  static constexpr std::size_t RECORD_WINDOW = 64 * 1024;

  platform::FileSystem& host_;
  std::string recorded_;       // the newest bytes read, from offset base_ on
  std::size_t base_ = 0;       // the offset of recorded_'s first byte
  std::size_t taken_ = 0;      // the offset after the last item taken
  std::size_t delivered_ = 0;  // the bytes read so far
};

// The item's own text within the bytes that its read consumed.
std::string_view itemText(std::string_view bytes) {
  std::size_t start = bytes.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  std::size_t end = bytes.find_last_not_of(" ,\r\n");
  if (end == std::string_view::npos || end < start) return {};
  return bytes.substr(start, end - start + 1);
}

}  // namespace

bool isPlainNumber(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    if (isDigit(text[i])) digits = true;
    else if (text[i] == '.' && !point) point = true;
    else break;
  }
  if (!digits) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    bool exponent = false;
    for (; i < text.size() && isDigit(text[i]); ++i) exponent = true;
    if (!exponent) return false;
  }
  return i == text.size();
}

SheetReading readResponseFile(platform::FileSystem& files, const std::string& hostPath) {
  SheetReading reading;
  RecordingFiles recording(files);
  textio::TextFiles table(recording);
  int item = 0;
  try {
    table.openHostPathForInput(hostPath, CHANNEL);
    for (item = 1; item <= workflow::ITEM_COUNT; ++item) {
      const float value = table.readNumberItem(CHANNEL);
      reading.sheet[item] = value;
      const textio::TextFile* file = table.file(CHANNEL);
      const RecordingFiles::Taken taken = recording.take(file ? file->fill - file->position : 0);
      const std::string_view text = itemText(taken.bytes);
      if (taken.bytes.size() < taken.length) {
        reading.warnings.push_back("item " + std::to_string(item) + ": an item of " + std::to_string(taken.length) +
                                   " bytes; read as " + shortestNumber(value) + ", as LOAD reads it");
      } else if (!isPlainNumber(text) || taken.bytes.find('\0') != std::string_view::npos) {
        reading.warnings.push_back("item " + std::to_string(item) + ": " +
                                   (text.empty() ? std::string("an empty item") : "\"" + excerpt(text) + "\"") +
                                   " is not a plain number; read as " + shortestNumber(value) + ", as LOAD reads it");
      }
    }
    table.closeAll();
  } catch (const textio::FatalFailure& failure) {
    table.abandonAll();
    const std::string text(textio::failureText(failure.failure));
    if (item == 0) {
      reading.error = text;
    } else if (failure.failure == textio::Failure::InputPastEndOfFile) {
      reading.error = text + ": the file ends after " + std::to_string(item - 1) + " of 90 items";
    } else {
      reading.error = text + " at item " + std::to_string(item);
    }
  }
  return reading;
}

}  // namespace batch
