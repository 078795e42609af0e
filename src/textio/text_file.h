#pragma once
// Sequential text files: the response file is written one number per line
// and read back item by item, on numbered channels.

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "core/number_rule.h"
#include "platform/files.h"
#include "textio/failure.h"

namespace textio {

/// The longest complete path, drive and directories included.
inline constexpr std::size_t PATH_LIMIT = 129;
/// The size of a text file's buffer: output collects here, input is read in blocks of it.
inline constexpr std::size_t FILE_BUFFER_SIZE = 512;
/// The highest channel number.
inline constexpr int CHANNEL_LIMIT = 255;

/// A typed file name after normalization.
struct NormalizedName {
  std::optional<char> drive;            ///< the drive letter typed, upper case; empty for the current drive
  bool absolute = false;                ///< whether the path starts at the drive's root
  std::vector<std::string> components;  ///< directories and the file name, upper case
  std::string path;                     ///< the complete path, e.g. "C:\SMITH\JOHN"; relative names count from "C:\"
};

/// What normalizeFileName made of a name: the name, or the failure it met.
struct NormalizeResult {
  NormalizedName name;
  std::optional<Failure> failure;
};

/// Turns a typed name into a path: upper case, "." before the ninth character
/// of a component without one, "." and ".." taken out, forbidden characters,
/// device names and drive letters refused as this host has none.
NormalizeResult normalizeFileName(std::string_view name);

/// One number item as a reader took it.
struct NumberItem {
  float value = 0;         ///< the item read by the number rule, rounded to single precision
  std::string text;        ///< the item's own bytes (NUL bytes included), at most the limit asked for
  std::size_t length = 0;  ///< the item's length in bytes; more than text holds when it outgrew the limit
  std::size_t consumed = 0;  ///< the bytes the read took: blanks before, the item, what ends it
  bool plain = false;      ///< the item is a plain decimal number ("3", "-9999", "2.5") without NUL bytes
};

/// Number items read from a file open for reading, in blocks of
/// FILE_BUFFER_SIZE, as LOAD reads them: the one reader of response files,
/// for a channel of the text files and for the companion alike. A failure
/// ends the program (FatalFailure; TerminationRequest when a signal asked it
/// to stop); the file stays open for its owner to close.
class NumberItemReader {
 public:
  NumberItemReader(platform::FileReader& files, platform::FileHandle handle) : files_(files), handle_(handle) {}

  /// The next number item: it ends at a comma, a blank or a line end.
  float next();

  /// The next number item as next() reads it, with the first textLimit bytes
  /// of its text and whether it is plain.
  NumberItem next(std::size_t textLimit);

  /// Whether the end of the data was met; once it was, it stays.
  bool atEnd() const { return atEnd_; }

  /// Whether the last failure was a read that the host refused (or a signal cut short).
  bool readFailed() const { return readFailed_; }

 private:
  struct ItemRead {
    float value;
    std::size_t consumed;
  };
  ItemRead readItem(core::NumberScanner& scanner, std::source_location where);
  // The next byte of the data without taking it; false at the end (or a Ctrl-Z).
  bool peekByte(char& byte, std::source_location where);

  platform::FileReader& files_;
  platform::FileHandle handle_;
  std::array<char, FILE_BUFFER_SIZE> buffer_{};
  std::size_t fill_ = 0;      // bytes in the buffer
  std::size_t position_ = 0;  // the next byte of the buffer to read
  bool atEnd_ = false;
  bool readFailed_ = false;
};

/// Whether a channel reads or writes.
enum class FileMode { Output, Input };

/// One open file, reached through its channel number.
struct TextFile {
  int channel = 0;                   ///< 1 to 255
  FileMode mode = FileMode::Output;  ///< fixed at opening
  std::string path;          ///< the normalized path
  std::string hostPath;      ///< where the host keeps it
  platform::FileHandle handle;  ///< the host file: a replacement for output, the file itself for input
  std::array<char, FILE_BUFFER_SIZE> buffer{};  ///< output waiting to be written
  std::size_t fill = 0;      ///< bytes in the buffer
  std::unique_ptr<NumberItemReader> input;  ///< input: the items of the file
  bool atEnd = false;        ///< input: the end of the data was met; stays set
};

/// The table of open text files, channels 1 to 255.
class TextFiles {
 public:
  /// Files kept by the given file system, which must outlive this table.
  explicit TextFiles(platform::FileSystem& files);
  TextFiles(const TextFiles&) = delete;
  TextFiles& operator=(const TextFiles&) = delete;
  ~TextFiles();

  /// Opens a file for writing on a channel; it replaces the old file at closeAll.
  void openForOutput(std::string_view name, int channel);

  /// Opens an existing file for reading from its first byte.
  void openForInput(std::string_view name, int channel);

  /// Writes the value's NumberText and CR LF.
  void writeNumberLine(int channel, float value);

  /// Reads the next number item: it ends at a comma, a blank or a line end.
  float readNumberItem(int channel);

  /// Reads the next number item as readNumberItem does, with the first
  /// textLimit bytes of its text and whether it is plain.
  NumberItem readNumberItem(int channel, std::size_t textLimit);

  /// Writes out every output file and puts it in place of the old one, then
  /// closes every file. This is the only way that a new file is committed.
  void closeAll();

  /// Closes every file and drops output files that were not committed:
  /// the action of the endings and of the run reset.
  void abandonAll();

  /// The open file on a channel; nullptr when it is not open.
  const TextFile* file(int channel) const;

 private:
  // Writes the buffer to the host; a failure drops the file and ends the program.
  void writeOut(TextFile& file, std::source_location where);
  // The input file on a channel, or the end of the program.
  TextFile& inputFile(int channel, std::source_location where);
  // Runs a read of the file's items; a read that the host refused closes the file first.
  template <typename Read>
  auto readFrom(TextFile& file, Read read);
  [[noreturn]] void failClosing(TextFile& file, Failure failure, std::source_location where);

  platform::FileSystem& files_;
  std::map<int, TextFile> open_;
};

}  // namespace textio
