#include "batch/read/csv_reader.h"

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

/// Every outcome of reading the text: records as their fields, records
/// skipped as "!line:problem", a broken record that ends the reading as "#line:problem".
std::vector<Fields> readAll(const std::string& text, std::size_t block = 1 << 16) {
  CsvReader reader(TextSource{text, block});
  std::vector<Fields> out;
  RowFields fields;
  for (;;) {
    const Status status = reader.next(fields);
    if (status == Status::End || status == Status::ReadError) break;
    if (status == Status::Malformed) out.push_back({"!" + std::to_string(reader.line()) + ":" + reader.problem()});
    else if (status == Status::Broken) out.push_back({"#" + std::to_string(reader.line()) + ":" + reader.problem()});
    else out.push_back(fieldTexts(fields));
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
      // Separators are looked for eight bytes at a time: records of a word's
      // length and around it, bytes of every high value, separators at each end.
      {"a word long", "1234,678\n12345678\n,234567,\n", {{"1234", "678"}, {"12345678"}, {"", "234567", ""}}},
      {"beside UTF-8 and high bytes", "\xC3\xA9,\xFF\xAC,\x80\n", {{"\xC3\xA9", "\xFF\xAC", "\x80"}}},
      {"many fields", "0,1,2,3,4,,6,7,8,9,10,11,12,13,14,15,16\r\n",
       {{"0", "1", "2", "3", "4", "", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"}}},
      // Sixteen bytes of one-byte fields are split at once, whether a field or
      // a separator comes first; an empty field or a longer one breaks the run.
      {"runs of one-byte fields", "1,2,3,4,5,6,7,8,9,0,1,2,3,4,5,6,7,8\nS,1,2,3,4,5,6,7,8,9,0,1,2,3,4,5,6,7\n",
       {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "2", "3", "4", "5", "6", "7", "8"},
        {"S", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "2", "3", "4", "5", "6", "7"}}},
      {"runs broken", "12,2,3,4,5,6,7,8,9,0,1,2,3,4,5,6,7,,9,0,1,2,3,4,5,6,7,8,9\n",
       {{"12", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "2", "3", "4", "5", "6", "7", "",
         "9", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readAll(c.text), c.records) << c.name;
    EXPECT_EQ(readAll(c.text, 1), c.records) << c.name << " in blocks of one byte";
  }
}

// Records of short fields as tables of answers have them, each separator
// pattern of sixteen bytes among them: split as a plain split of each line.
TEST(CsvReader, SplitsRandomRecordsOfShortFieldsAsTheirLinesSay) {
  const char* const pieces[] = {"1", "2", "", "", "34", "x", "567", "\xE9", "8"};
  std::uint32_t random = 7;
  std::string text;
  std::vector<Fields> expected;
  for (int record = 0; record < 2000; ++record) {
    random = random * 1103515245 + 12345;
    Fields fields((random >> 16) % 60 + 1);
    for (std::string& field : fields) {
      random = random * 1103515245 + 12345;
      field = pieces[(random >> 16) % std::size(pieces)];
    }
    for (std::size_t i = 0; i < fields.size(); ++i) text += (i > 0 ? "," : "") + fields[i];
    text += record % 3 == 0 ? "\r\n" : "\n";
    expected.push_back(fields);
  }
  EXPECT_EQ(readAll(text), expected);
  EXPECT_EQ(readAll(text, 1000), expected) << "in blocks that end within records";
}

// What follows a broken record may be the rest of one of its fields (a line of
// a notes field), so no row is made of it: the reading ends there.
TEST(CsvReader, ABrokenRecordEndsTheReadingAtItsLine) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Fields> records;
  };
  const Case cases[] = {
      {"quote inside a field", "a,b\"c\nx,y\n", {{"#1:a quote inside a field that does not begin with one"}}},
      {"text after a closing quote", "\"a\"b,c\nx\n", {{"#1:text after the closing quote of a field"}}},
      {"quote never closed", "x\n\"a,b\nc\n", {{"x"}, {"#2:a quoted field is not closed before the end of the file"}}},
      {"lone CR", "a\rb\nx\n", {{"#1:a carriage return without a line feed"}}},
      {"lone CR before a CR LF", "id,x\n1,2\r\r\nx\n", {{"id", "x"}, {"#2:a carriage return without a line feed"}}},
      {"line after a multi-line record", "\"a\nb\",c\nd\"\ne\n",
       {{"a\nb", "c"}, {"#3:a quote inside a field that does not begin with one"}}},
      {"broken byte order mark", "\xEF\xBBid\nx\n", {{"#1:a broken byte order mark at the start"}}},
      {"stray quote before a quoted notes field",
       "id,notes\nRE\"AL,\"visit notes\nPHANTOM,x,4,4\nend\"\nNEXT,y\n",
       {{"id", "notes"}, {"#2:a quote inside a field that does not begin with one"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readAll(c.text), c.records) << c.name;
    EXPECT_EQ(readAll(c.text, 1), c.records) << c.name << " in blocks of one byte";
  }
}

TEST(CsvReader, EachSeparatorSplitsAlike) {
  for (const char separator : {';', '\t', '|'}) {
    std::string text = "id,q1,q2\r\nS1,2,,\xC3\xA9\nS2,12345678,x\n";
    std::replace(text.begin(), text.end(), ',', separator);
    CsvReader reader(TextSource{text, 1 << 16}, separator);
    RowFields fields;
    std::vector<Fields> records;
    while (reader.next(fields) == Status::Record) records.push_back(fieldTexts(fields));
    EXPECT_EQ(records, (std::vector<Fields>{{"id", "q1", "q2"}, {"S1", "2", "", "\xC3\xA9"}, {"S2", "12345678", "x"}}))
        << "separator " << static_cast<int>(separator);
  }
}

TEST(CsvReader, TellsTheLineOfEachRecord) {
  for (const std::size_t block : {std::size_t{3}, std::size_t{1} << 16}) {
    CsvReader reader(TextSource{"h\n\"a\nb\"\nc\r\n\nd\n", block});
    RowFields fields;
    std::vector<long> lines;
    while (reader.next(fields) == Status::Record) lines.push_back(reader.line());
    EXPECT_EQ(lines, (std::vector<long>{1, 2, 4, 5, 6})) << "in blocks of " << block;
  }
}

// A record beyond the limit is skipped to its true end: its quoted fields are
// followed to their closing quotes, so a line inside one is not taken for a record.
TEST(CsvReader, ARecordBeyondTheLimitIsSkippedToItsEnd) {
  const std::string big(CSV_RECORD_LIMIT + 10, 'x');
  const std::string half(CSV_RECORD_LIMIT / 2, 'x');
  const std::string tooLong = "!1:a record longer than 1 MiB";
  struct Case {
    const char* name;
    std::string text;
    std::vector<Fields> records;
  };
  const Case cases[] = {
      {"one long field", big + "\nok\n", {{tooLong}, {"ok"}}},
      {"two halves fit", half + "," + half + "\nok\n", {{half, half}, {"ok"}}},
      {"two halves and more", half + "," + half + "y,z\nok\n", {{tooLong}, {"ok"}}},
      {"a quoted field over the limit with lines inside",
       "\"" + big + "\nPHANTOM,4,4\r\nmore\",x\nok\n", {{tooLong}, {"ok"}}},
      {"a quoted field after the limit", big + ",\"a\nPHANTOM\",b\nok\n", {{tooLong}, {"ok"}}},
      {"a doubled quote in a field over the limit", "\"" + big + "\"\"\nPHANTOM\"\nok\n", {{tooLong}, {"ok"}}},
      {"a stray quote after the limit", big + "\"\nok\n", {{"#1:a quote inside a field that does not begin with one"}}},
      {"the limit at a stray quote", half + "," + half + "\"\nok\n",
       {{"#1:a quote inside a field that does not begin with one"}}},
      {"never closed after the limit", "\"" + big + "\nok\n",
       {{"#1:a quoted field is not closed before the end of the file"}}},
  };
  for (const Case& c : cases)
    for (const std::size_t block : {std::size_t{1} << 16, std::size_t{4093}})
      EXPECT_EQ(readAll(c.text, block), c.records) << c.name << " in blocks of " << block;
}

TEST(CsvReader, ALongQuotedFieldWithinTheLimitIsRead) {
  std::string notes;
  while (notes.size() < CSV_RECORD_LIMIT - 1000) notes += "a line of notes, \"quoted\"\r\n";
  std::string quoted;
  for (char c : notes) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  EXPECT_EQ(readAll("S1,\"" + quoted + "\",3\nS2,x,4\n", 4093), (std::vector<Fields>{{"S1", notes, "3"}, {"S2", "x", "4"}}));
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
  RowFields fields;
  EXPECT_EQ(reader.next(fields), Status::ReadError);
  EXPECT_EQ(reader.readError(), platform::FileError::DeviceError);
}

}  // namespace
}  // namespace batch
