#pragma once
// A FileSystem in memory for the fuzz targets: one directory of files, reads
// that may come in short blocks, and a read that may be made to fail.

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/files.h"

namespace fuzzing {

/// Files by upper-case name in one flat directory; checks that every handle
/// it gives is used only while it is open.
class MemoryFiles : public platform::FileSystem {
 public:
  std::map<std::string, std::string> files;  ///< name -> contents
  std::size_t blockLimit = 0;                ///< the most bytes one read gives; 0 for no limit
  int failingRead = 0;                       ///< the read (1, 2, ...) that reports a device error; 0 for none
  platform::FileError readError = platform::FileError::DeviceError;


  platform::Resolution resolve(bool, const std::vector<std::string>& components) override {
    if (components.size() != 1) return {{}, false, platform::FileError::PathNotFound, nullptr};
    return {"/" + components[0], files.count(components[0]) != 0, platform::FileError::None, nullptr};
  }

  platform::Opened openForReading(const std::string& hostPath) override {
    auto it = files.find(hostPath.substr(1));
    if (it == files.end()) return {{}, platform::FileError::NotFound};
    open_[next_] = Open{it->second, 0, false, {}};
    return {platform::FileHandle{next_++}, platform::FileError::None};
  }

  platform::Opened beginReplacement(const platform::Resolution& found) override {
    open_[next_] = Open{{}, 0, true, found.hostPath.substr(1)};
    return {platform::FileHandle{next_++}, platform::FileError::None};
  }

  platform::FileError write(platform::FileHandle handle, std::string_view bytes) override {
    Open& file = opened(handle, true);
    file.contents.append(bytes);
    return platform::FileError::None;
  }

  platform::FileError commit(platform::FileHandle handle) override {
    Open& file = opened(handle, true);
    files[file.target] = file.contents;
    open_.erase(handle.id);
    return platform::FileError::None;
  }

  void discard(platform::FileHandle handle) override {
    opened(handle, true);
    open_.erase(handle.id);
  }

  platform::BlockRead read(platform::FileHandle handle, char* buffer, std::size_t size) override {
    Open& file = opened(handle, false);
    check(size > 0, "a read asks for bytes");
    if (++reads_ == failingRead) return {0, readError};
    std::size_t count = std::min(size, file.contents.size() - file.position);
    if (blockLimit != 0) count = std::min(count, blockLimit);
    std::copy_n(file.contents.data() + file.position, count, buffer);
    file.position += count;
    return {count, platform::FileError::None};
  }

  void close(platform::FileHandle handle) override {
    opened(handle, false);
    open_.erase(handle.id);
  }

  /// Files open now.
  std::size_t openCount() const { return open_.size(); }

 private:
  struct Open {
    std::string contents;
    std::size_t position = 0;
    bool replacement = false;
    std::string target;
  };

  Open& opened(platform::FileHandle handle, bool replacement) {
    auto it = open_.find(handle.id);
    check(it != open_.end(), "a handle is used only while it is open");
    check(it->second.replacement == replacement, "a handle is used for what it was opened for");
    return it->second;
  }

  std::map<int, Open> open_;
  int next_ = 1;
  int reads_ = 0;
};

}  // namespace fuzzing
