#pragma once
// A strict RFC 4180 reader, record by record: fields separated by commas (or
// another separator),
// records by CR LF or LF, quoted fields with doubled quotes, commas and line
// ends inside; a UTF-8 byte order mark at the start is passed over. A record
// longer than the limit is reported with its line and skipped up to its true
// end (its quoted fields followed to their closing quotes), and reading goes
// on. A record whose end cannot be known (a stray quote, text after a closing
// quote, a lone CR, a quote never closed) ends the reading: what follows it
// might be the rest of a field, and no row is made of it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/read/row_fields.h"
#include "platform/files.h"

namespace batch {

/// The longest record the reader takes; a longer one is malformed.
inline constexpr std::size_t CSV_RECORD_LIMIT = 1 << 20;

/// Reads records from a source of byte blocks.
class CsvReader {
 public:
  /// Fills the buffer with up to size bytes; none at the end.
  using BlockSource = std::function<platform::BlockRead(char* buffer, std::size_t size)>;

  explicit CsvReader(BlockSource source, char separator = ',');

  enum class Status {
    Record,     ///< fields holds the next record
    End,        ///< no more records
    Malformed,  ///< the record at line() is too long (problem() says so); it was skipped to its end
    Broken,     ///< the record at line() is broken (problem() says how); nothing after it is read
    ReadError,  ///< the source failed (readError()); reading is over
  };

  /// Reads the next record into fields, which stay valid until the next call:
  /// most records are split where they lie in the block, without a copy.
  Status next(RowFields& fields);

  /// The line on which the last record (or malformed record) began, from 1.
  long line() const { return recordLine_; }
  /// What was wrong with the last malformed record.
  const std::string& problem() const { return problem_; }
  /// The source's error after ReadError.
  platform::FileError readError() const { return readError_; }

 private:
  // Reads a record byte by byte into held_.
  Status readRecord();
  // Splits a record that lies whole in the block and holds no quote nor a
  // carriage return but the one before its line feed, as readRecord would read
  // it, where it lies; false, having taken nothing, for any other.
  bool readPlainRecord(RowFields& fields);
  // The next byte without taking it; false at the end (or a read error).
  // Inline, as it runs for every byte; refill() reads the next block.
  bool peek(char& byte) {
    if (position_ == fill_ && !refill()) return false;
    byte = buffer_[position_];
    return true;
  }
  bool refill();
  // Takes the byte that peek gave, counting the lines.
  void take() {
    if (buffer_[position_] == '\n') ++currentLine_;
    ++position_;
  }
  Status malformed(std::string problem);
  Status broken(std::string problem);
  // Takes the rest of a record beyond the limit, following its quotes; inQuotes
  // when the reading stopped inside a quoted field.
  Status skipRecord(bool inQuotes);

  BlockSource source_;
  char separator_;
  std::vector<char> buffer_;
  HeldFields held_;                   // the fields of a record read byte by byte
  std::vector<std::uint32_t> ends_;   // the field ends of a record split in place (room kept)
  std::size_t fill_ = 0;
  std::size_t position_ = 0;
  bool atEnd_ = false;
  bool started_ = false;
  char lastSkipped_ = ',';  // the byte before, while a record is skipped
  long currentLine_ = 1;
  long recordLine_ = 0;
  std::string problem_;
  platform::FileError readError_ = platform::FileError::None;
};

/// A source of the blocks of bytes held in memory, which must outlive it.
CsvReader::BlockSource bytesSource(std::string_view bytes);

}  // namespace batch
