/*
 * Chooses between standard input and the host's files by path, and wraps an open file as a source
 * of blocks that turns an interrupted read into an exception.
 */
#include "batch/read/input_files.h"

#include "textio/failure.h"

namespace batch {

platform::FileReader& readerOf(const std::string& path, RunFiles files) {
  return isStandardInput(path) ? files.standardInput : files.host;
}

std::string sourceName(const std::string& path) { return isStandardInput(path) ? "standard input" : path; }

std::function<platform::BlockRead(char*, std::size_t)> stoppingSource(platform::FileReader& fs,
                                                                      platform::FileHandle handle) {
  // Holds fs by reference and leaves the handle open, so the reader must outlive the returned
  // function.
  return [&fs, handle](char* buffer, std::size_t size) {
    const platform::BlockRead block = fs.read(handle, buffer, size);
    if (block.error == platform::FileError::Interrupted) throw textio::TerminationRequest{block.signal};
    return block;
  };
}

}  // namespace batch
