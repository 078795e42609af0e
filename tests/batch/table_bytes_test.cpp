/*
 * Checks the way from raw file bytes to the UTF-8 text of a table, and the guess of its separator
 * from the header line. A source made from a string deals out its bytes in blocks of a chosen
 * size, so that line ends, UTF-16 units and surrogate pairs fall across block borders. Looking at
 * the first line must not use it up: reading afterwards still gives the table from its start.
 */
#include "batch/read/table_bytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace batch {
namespace {

// A source that gives the bytes in blocks of at most step bytes.
TableBytes::BlockSource blocksOf(const std::string& bytes, std::size_t step) {
  // The position is shared, so copies of the source go on from the same place. The bytes are
  // captured by value, because callers pass temporaries.
  auto position = std::make_shared<std::size_t>(0);
  return [bytes, step, position](char* buffer, std::size_t size) {
    // Once the bytes are used up n is 0, which readers take as the end.
    const std::size_t n = std::min({size, step, bytes.size() - *position});
    std::memcpy(buffer, bytes.data() + *position, n);
    *position += n;
    return platform::BlockRead{n, platform::FileError::None};
  };
}

std::string readAll(TableBytes& table) {
  std::string out;
  char buffer[7];
  for (;;) {
    const platform::BlockRead read = table.read(buffer, sizeof buffer);
    if (read.count == 0) return out;
    out.append(buffer, read.count);
  }
}

std::string utf16(const std::u16string& text, bool little) {
  std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
  // The loop goes by code units, so a character beyond U+FFFF is written as its two halves:
  // U+1F600 is D83D DE00, in little-endian order the bytes 3D D8 00 DE.
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += little ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

TEST(SniffSeparator, TheSeparatorTheHeaderUsesMost) {
  const std::pair<const char*, char> cases[] = {
      {"", ','},
      {"id", ','},
      {"id,scl1,scl2", ','},
      {"id;scl1;scl2", ';'},
      {"id\tscl1\tscl2", '\t'},
      {"\"a;b;c\",x,y", ','},         // inside quotes it does not count
      {"id;\"last, first\";scl1", ';'},
      {"a,b;c", ','},                 // a tie goes to the comma
      {"a;b\tc", ';'},
      {"id;q1\nx,y,z,w,v", ';'},      // the first line only
  };
  for (const auto& [line, separator] : cases) EXPECT_EQ(sniffSeparator(line), separator) << line;
}

TEST(TableBytes, GivesTheFirstLineAndThenEveryByte) {
  const std::string text = "id;q1\r\nA;2\r\nB;3\r\n";
  for (std::size_t step : {1, 2, 5, 1000}) {
    TableBytes table(blocksOf(text, step));
    // The line is cut at the newline alone; the carriage return stays.
    EXPECT_EQ(table.firstLine(), "id;q1\r") << step;
    EXPECT_FALSE(table.wasUtf16());
    EXPECT_EQ(readAll(table), text) << step;
  }
  TableBytes unread(blocksOf(text, 3));
  EXPECT_EQ(readAll(unread), text);
}

TEST(TableBytes, TurnsUtf16WithAByteOrderMarkIntoUtf8) {
  const std::u16string text = u"id\tq1\r\nZo\u00eb\t2\r\n\u6f22\t\U0001F600\r\n";
  const std::string expected = "id\tq1\r\nZo\xC3\xAB\t2\r\n\xE6\xBC\xA2\t\xF0\x9F\x98\x80\r\n";
  for (bool little : {true, false}) {
    // Steps of 1 and 3 bytes split two-byte units between blocks.
    for (std::size_t step : {1, 3, 1000}) {
      TableBytes table(blocksOf(utf16(text, little), step));
      EXPECT_EQ(table.firstLine(), "id\tq1\r") << little << step;
      EXPECT_TRUE(table.wasUtf16());
      EXPECT_EQ(readAll(table), expected) << little << step;
    }
  }
  // A lone half of a pair and an odd byte at the end are replacement characters.
  TableBytes broken(blocksOf(std::string("\xFF\xFE") + "\x3D\xD8" + "a" + std::string(1, '\0') + "b", 2));
  // D83D is a first half followed by "a" instead of a second half, so it is replaced and the "a"
  // is kept; the final "b" lacks its other byte. The literal is split before "a" because a hex
  // escape would otherwise take it in as a digit.
  EXPECT_EQ(readAll(broken), "\xEF\xBF\xBD" "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace batch
