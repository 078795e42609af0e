#include "batch/read/csv_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace batch {

namespace {
constexpr std::size_t BLOCK_SIZE = 64 * 1024;
// Room after the block for sixteen bytes read from its last bytes.
constexpr std::size_t WORD_ROOM = 16;
// Room after a record's ends for the eight written at once.
constexpr std::size_t ENDS_ROOM = 8;

#if defined(__SSE2__)
// The places of the bits of each byte, lowest first, the rest 0.
constexpr auto SEPARATOR_PLACES = [] {
  std::array<std::array<std::uint8_t, 8>, 256> places{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    int count = 0;
    for (std::uint8_t place = 0; place < 8; ++place)
      if ((bits >> place) & 1) places[bits][static_cast<std::size_t>(count++)] = place;
  }
  return places;
}();
constexpr auto SEPARATOR_COUNTS = [] {
  std::array<std::uint8_t, 256> counts{};
  for (unsigned bits = 0; bits < 256; ++bits) counts[bits] = static_cast<std::uint8_t>(std::popcount(bits));
  return counts;
}();
#else
constexpr std::uint64_t ONES = 0x0101010101010101;
constexpr std::uint64_t LOW_SEVEN = 0x7F7F7F7F7F7F7F7F;

// The high bit of each byte of the word that equals the byte of the pattern,
// exactly: no carry crosses from one byte to the next.
std::uint64_t equalBytes(std::uint64_t word, std::uint64_t pattern) {
  const std::uint64_t x = word ^ pattern;
  return ~(((x & LOW_SEVEN) + LOW_SEVEN) | x | LOW_SEVEN);
}

// The eight bytes at bytes as a word whose lowest byte is the first.
std::uint64_t wordAt(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}
#endif
}  // namespace

CsvReader::CsvReader(BlockSource source, char separator)
    : source_(std::move(source)), separator_(separator), buffer_(BLOCK_SIZE + WORD_ROOM) {}

bool CsvReader::refill() {
  if (atEnd_) return false;
  const platform::BlockRead block = source_(buffer_.data(), BLOCK_SIZE);
  position_ = 0;
  fill_ = 0;
  if (block.error != platform::FileError::None) {
    readError_ = block.error;
    atEnd_ = true;
    return false;
  }
  if (block.count == 0) {
    atEnd_ = true;
    return false;
  }
  fill_ = block.count;
  return true;
}

CsvReader::Status CsvReader::broken(std::string problem) {
  problem_ = std::move(problem);
  // Where the record ends is not known, so nothing after it is read.
  atEnd_ = true;
  position_ = fill_ = 0;
  if (readError_ != platform::FileError::None) return Status::ReadError;
  return Status::Broken;
}

CsvReader::Status CsvReader::malformed(std::string problem) {
  problem_ = std::move(problem);
  return Status::Malformed;
}

CsvReader::Status CsvReader::skipRecord(bool inQuotes) {
  static const std::string TOO_LONG = "a record longer than 1 MiB";
  char byte = 0;
  for (;;) {
    if (!peek(byte)) {
      if (readError_ != platform::FileError::None) return Status::ReadError;
      return inQuotes ? broken("a quoted field is not closed before the end of the file") : malformed(TOO_LONG);
    }
    take();
    if (inQuotes) {
      if (byte != '"') continue;
      if (peek(byte) && byte == '"') {
        take();
        continue;
      }
      inQuotes = false;
      if (!peek(byte)) continue;
      if (byte != separator_ && byte != '\r' && byte != '\n') return broken("text after the closing quote of a field");
      continue;
    }
    if (byte == '\n') return malformed(TOO_LONG);
    if (byte == '\r') {
      if (!peek(byte) || byte != '\n') return broken("a carriage return without a line feed");
      take();
      return malformed(TOO_LONG);
    }
    if (byte == '"') {
      // A quote opens a field only at the field's start.
      const bool fieldStart = lastSkipped_ == separator_;
      if (!fieldStart) return broken("a quote inside a field that does not begin with one");
      inQuotes = true;
    }
    lastSkipped_ = byte;
  }
}

CsvReader::Status CsvReader::next(RowFields& fields) {
  // Most records: their fields are split where they lie in the block.
  if (char byte = 0; started_ && peek(byte)) {
    recordLine_ = currentLine_;
    if (readPlainRecord(fields)) return Status::Record;
  }
  const Status status = readRecord();
  if (status != Status::Record) held_.clear();
  fields = held_.view();
  return status;
}

bool CsvReader::readPlainRecord(RowFields& fields) {
  const char* const begin = buffer_.data() + position_;
  const std::size_t left = fill_ - position_;
  const auto* const lineFeed = static_cast<const char*>(std::memchr(begin, '\n', left));
  if (lineFeed == nullptr) return false;
  const char* const stop = lineFeed != begin && lineFeed[-1] == '\r' ? lineFeed - 1 : lineFeed;
  const auto length = static_cast<std::size_t>(stop - begin);
  // A record has at most a field more than bytes: the room for the ends is
  // made first, and the ends are written through a pointer. The buffer has
  // room for bytes read past the block's end; the bytes past the record are
  // masked.
  if (ends_.size() < length + 1 + ENDS_ROOM) ends_.resize(length + 1 + ENDS_ROOM);
  std::uint32_t* end = ends_.data();
#if defined(__SSE2__)
  // Sixteen bytes at a time: the separators' places, and whether a quote or a
  // lone CR sends the record to the reading byte by byte.
  const __m128i separators = _mm_set1_epi8(separator_);
  const __m128i quotes = _mm_set1_epi8('"');
  const __m128i returns = _mm_set1_epi8('\r');
  const __m128i zero = _mm_setzero_si128();
  for (const char* at = begin; at < stop; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    auto found = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, separators)));
    auto other = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, quotes), _mm_cmpeq_epi8(bytes, returns))));
    if (const auto rest = static_cast<std::size_t>(stop - at); rest < 16) {
      const std::uint32_t within = (std::uint32_t{1} << rest) - 1;
      found &= within;
      other &= within;
    }
    if (other != 0) return false;
    // The places of the separators in each half, from a table by the half's
    // eight bits: eight ends written whatever their number, without a branch
    // that the fields' lengths would make hard to foresee.
    const auto offset = static_cast<int>(at - begin);
    for (int half = 0; half < 2; ++half) {
      const unsigned bits = (found >> (8 * half)) & 0xFF;
      const __m128i places = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(SEPARATOR_PLACES[bits].data())), zero);
      const __m128i base = _mm_set1_epi32(offset + 8 * half);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(end), _mm_add_epi32(base, _mm_unpacklo_epi16(places, zero)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(end + 4), _mm_add_epi32(base, _mm_unpackhi_epi16(places, zero)));
      end += SEPARATOR_COUNTS[bits];
    }
  }
#else
  if (std::memchr(begin, '"', length) != nullptr || std::memchr(begin, '\r', length) != nullptr) return false;
  // The separators eight bytes at a time.
  const std::uint64_t pattern = ONES * static_cast<unsigned char>(separator_);
  for (const char* at = begin; at < stop; at += 8) {
    std::uint64_t found = equalBytes(wordAt(at), pattern);
    if (const auto rest = static_cast<std::size_t>(stop - at); rest < 8) found &= (std::uint64_t{1} << (8 * rest)) - 1;
    const auto offset = static_cast<std::uint32_t>(at - begin);
    for (; found != 0; found &= found - 1) *end++ = offset + static_cast<std::uint32_t>(std::countr_zero(found) / 8);
  }
#endif
  *end++ = static_cast<std::uint32_t>(length);
  fields = RowFields{std::string_view(begin, length), std::span<const std::uint32_t>(ends_.data(), end)};
  position_ = static_cast<std::size_t>(lineFeed + 1 - buffer_.data());
  ++currentLine_;
  return true;
}

CsvReader::Status CsvReader::readRecord() {
  held_.clear();
  char byte = 0;
  if (!started_) {
    started_ = true;
    // A UTF-8 byte order mark.
    static constexpr char BOM[] = "\xEF\xBB\xBF";
    int matched = 0;
    while (matched < 3 && peek(byte) && byte == BOM[matched]) {
      take();
      ++matched;
    }
    if (matched != 0 && matched != 3) {
      recordLine_ = currentLine_;
      return broken("a broken byte order mark at the start");
    }
  }
  recordLine_ = currentLine_;
  if (!peek(byte)) return readError_ != platform::FileError::None ? Status::ReadError : Status::End;

  std::size_t size = 0;
  for (;;) {
    held_.startField();
    if (peek(byte) && byte == '"') {
      take();
      // A quoted field: anything up to a quote that is not doubled.
      for (;;) {
        if (!peek(byte)) {
          if (readError_ != platform::FileError::None) return Status::ReadError;
          return broken("a quoted field is not closed before the end of the file");
        }
        take();
        if (byte == '"') {
          if (peek(byte) && byte == '"') {
            take();
            held_.append('"');
          } else {
            break;
          }
        } else {
          held_.append(byte);
        }
        if (++size > CSV_RECORD_LIMIT) return skipRecord(true);
      }
      if (!peek(byte)) break;
      if (byte != separator_ && byte != '\r' && byte != '\n') return broken("text after the closing quote of a field");
    } else {
      // An unquoted field: the bytes up to a separator or a line end, taken from
      // the block a run at a time (a run holds no line feed).
      while (peek(byte) && byte != separator_ && byte != '\r' && byte != '\n') {
        if (byte == '"') return broken("a quote inside a field that does not begin with one");
        const char* start = buffer_.data() + position_;
        const char* const end = buffer_.data() + fill_;
        const char* stop = start;
        while (stop != end && *stop != separator_ && *stop != '\r' && *stop != '\n' && *stop != '"') ++stop;
        const auto run = static_cast<std::size_t>(stop - start);
        if (size + run > CSV_RECORD_LIMIT) {
          // The bytes up to the limit are passed over, and the rest of the record follows.
          position_ += CSV_RECORD_LIMIT - size;
          lastSkipped_ = 'x';
          return skipRecord(false);
        }
        held_.append(std::string_view(start, run));
        size += run;
        position_ += run;
      }
      if (!peek(byte)) break;
    }
    // The byte after a field: a separator, or the record's end.
    take();
    if (byte == separator_) continue;
    if (byte == '\r') {
      if (!peek(byte) || byte != '\n') return broken("a carriage return without a line feed");
      take();
    }
    return Status::Record;
  }
  if (readError_ != platform::FileError::None) return Status::ReadError;
  return Status::Record;
}

CsvReader::BlockSource bytesSource(std::string_view bytes) {
  return [bytes, position = std::size_t{0}](char* buffer, std::size_t size) mutable {
    const std::size_t n = std::min(size, bytes.size() - position);
    std::copy_n(bytes.data() + position, n, buffer);
    position += n;
    return platform::BlockRead{n, platform::FileError::None, 0};
  };
}

}  // namespace batch
