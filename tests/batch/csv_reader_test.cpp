#include "batch/csv_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace batch {
namespace {

using Status = CsvReader::Status;
using Fields = std::vector<std::string>;

/// A reader over a text, handed out in blocks of the given size.
struct TextSource {
  std::string text;
  std::size_t block;
  std::size_t position = 0;
  platform::BlockRead operator()(char* buffer, std::size_t size) {
    const std::size_t n = std::min({size, block, text.size() - position});
    std::copy_n(text.data() + position, n, buffer);
    position += n;
    return {n, platform::FileError::None};
  }
};

/// Every outcome of reading the text: records as their fields, malformed
/// records as "!line:problem".
std::vector<Fields> readAll(const std::string& text, std::size_t block = 1 << 16) {
  CsvReader reader(TextSource{text, block});
  std::vector<Fields> out;
  Fields fields;
  for (;;) {
    const Status status = reader.next(fields);
    if (status == Status::End || status == Status::ReadError) break;
    if (status == Status::Malformed) out.push_back({"!" + std::to_string(reader.line()) + ":" + reader.problem()});
    else out.push_back(fields);
  }
  return out;
}

TEST(CsvReader, ReadsRecordsOfEveryForm) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Fields> records;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"CR LF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
      {"LF", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
      {"no final line end", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"byte order mark", "\xEF\xBB\xBFid,x\r\n", {{"id", "x"}}},
      {"empty fields", ",,\n", {{"", "", ""}}},
      {"empty line", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
      {"quoted comma", "\"Smith, J\",2\n", {{"Smith, J", "2"}}},
      {"quoted line ends", "\"two\r\nlines\",\"a\nb\"\n", {{"two\r\nlines", "a\nb"}}},
      {"doubled quote", "\"say \"\"hi\"\"\",\"\"\n", {{"say \"hi\"", ""}}},
      {"blanks kept", " a , b \n", {{" a ", " b "}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readAll(c.text), c.records) << c.name;
    EXPECT_EQ(readAll(c.text, 1), c.records) << c.name << " in blocks of one byte";
  }
}

TEST(CsvReader, RefusesBrokenRecordsWithTheirLineAndGoesOn) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Fields> records;
  };
  const Case cases[] = {
      {"quote inside a field", "a,b\"c\nx,y\n",
       {{"!1:a quote inside a field that does not begin with one"}, {"x", "y"}}},
      {"text after a closing quote", "\"a\"b,c\nx\n", {{"!1:text after the closing quote of a field"}, {"x"}}},
      {"quote never closed", "x\n\"a,b\nc\n", {{"x"}, {"!2:a quoted field is not closed before the end of the file"}}},
      {"lone CR", "a\rb\nx\n", {{"!1:a carriage return without a line feed"}, {"x"}}},
      {"line after a multi-line record", "\"a\nb\",c\nd\"\ne\n",
       {{"a\nb", "c"}, {"!3:a quote inside a field that does not begin with one"}, {"e"}}},
      {"broken byte order mark", "\xEF\xBBid\nx\n", {{"!1:a broken byte order mark at the start"}, {"x"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readAll(c.text), c.records) << c.name;
    EXPECT_EQ(readAll(c.text, 1), c.records) << c.name << " in blocks of one byte";
  }
}

TEST(CsvReader, TellsTheLineOfEachRecord) {
  CsvReader reader(TextSource{"h\n\"a\nb\"\nc\n", 3});
  Fields fields;
  std::vector<long> lines;
  while (reader.next(fields) == Status::Record) lines.push_back(reader.line());
  EXPECT_EQ(lines, (std::vector<long>{1, 2, 4}));
}

TEST(CsvReader, ARecordBeyondTheLimitIsMalformed) {
  const std::string text = std::string(CSV_RECORD_LIMIT + 10, 'x') + "\nok\n";
  EXPECT_EQ(readAll(text), (std::vector<Fields>{{"!1:a record longer than 1 MiB"}, {"ok"}}));
  // The limit counts the bytes of every field, however the blocks split them.
  const std::string half(CSV_RECORD_LIMIT / 2, 'x');
  for (const std::size_t block : {std::size_t{1} << 16, std::size_t{4093}}) {
    EXPECT_EQ(readAll(half + "," + half + "\nok\n", block), (std::vector<Fields>{{half, half}, {"ok"}})) << block;
    EXPECT_EQ(readAll(half + "," + half + "y,z\nok\n", block),
              (std::vector<Fields>{{"!1:a record longer than 1 MiB"}, {"ok"}}))
        << block;
    EXPECT_EQ(readAll(half + "," + half + "\"\nok\n", block),
              (std::vector<Fields>{{"!1:a quote inside a field that does not begin with one"}, {"ok"}}))
        << block;
  }
}

TEST(CsvReader, AReadErrorEndsTheReading) {
  int calls = 0;
  CsvReader reader([&](char* buffer, std::size_t) -> platform::BlockRead {
    if (++calls == 1) {
      buffer[0] = 'a';
      buffer[1] = ',';
      return {2, platform::FileError::None};
    }
    return {0, platform::FileError::DeviceError};
  });
  Fields fields;
  EXPECT_EQ(reader.next(fields), Status::ReadError);
  EXPECT_EQ(reader.readError(), platform::FileError::DeviceError);
}

}  // namespace
}  // namespace batch
