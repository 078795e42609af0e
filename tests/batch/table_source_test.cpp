#include "batch/table_source.h"

#include <gtest/gtest.h>

#include <cmath>

#include "textio/text_rules.h"

namespace batch {
namespace {

using Fields = std::vector<std::string>;

Fields headerOf(const std::string& subject, const std::string& prefix, int from = 1, int to = 90) {
  Fields header;
  if (!subject.empty()) header.push_back(subject);
  for (int item = from; item <= to; ++item) header.push_back(prefix + std::to_string(item));
  return header;
}

TEST(ItemOfHeader, TakesTheNumberAtTheEnd) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"1", 1},         {"scl1", 1},         {"SCL90_01", 1}, {"item_12", 12},  {"q90", 90},   {" q7 ", 7},
      {"Item 045", 45}, {"id", std::nullopt}, {"q0", std::nullopt}, {"q91", std::nullopt},
      {"year2020", std::nullopt}, {"", std::nullopt}, {"x100000000000000000001", std::nullopt}, {"x0001", 1},
  };
  for (const auto& [header, item] : cases) EXPECT_EQ(itemOfHeader(header), item) << header;
}

TEST(ReadTableLayout, FindsTheSubjectAndTheItemColumns) {
  struct Case {
    const char* name;
    Fields header;
    std::size_t subject;
  };
  Fields trailing = headerOf("", "q");
  trailing.push_back("Code");
  Fields middle = headerOf("", "SCL90_0", 1, 9);
  middle.push_back("SUBJECT");
  for (int item = 10; item <= 90; ++item) middle.push_back("SCL90_" + std::to_string(item));
  const Case cases[] = {
      {"id first", headerOf("id", "scl"), 0},
      {"no subject name: the first column", headerOf("patient", "item_"), 0},
      {"code last", trailing, 90},
      {"subject in the middle", middle, 9},
  };
  for (const Case& c : cases) {
    const LayoutReading reading = readTableLayout(c.header);
    ASSERT_TRUE(reading.layout) << c.name << ": " << reading.error;
    EXPECT_EQ(reading.layout->subjectColumn, c.subject) << c.name;
    EXPECT_EQ(reading.layout->columns, c.header.size()) << c.name;
    for (int item = 1; item <= 90; ++item)
      EXPECT_EQ(itemOfHeader(c.header[reading.layout->itemColumns[item]]), item) << c.name;
  }
}

TEST(ReadTableLayout, NamesTheMissingAndTheDoubledItems) {
  Fields missing = headerOf("id", "q");
  missing.erase(missing.begin() + 17);  // q17
  missing.erase(missing.begin() + 2);   // q2
  EXPECT_EQ(readTableLayout(missing).error,
            "the header does not name each of the 90 items once; no column for items 2 17; table not read");

  Fields doubled = headerOf("id", "q");
  doubled.push_back("PHQ9");
  EXPECT_EQ(readTableLayout(doubled).error,
            "the header does not name each of the 90 items once; item 9 is in more than one column: "
            "\"q9\" (column 10) \"PHQ9\" (column 92); table not read");
}

TEST(ReadTableRow, ReadsNumbersAndTheMarksOfUnansweredItems) {
  const TableLayout layout = *readTableLayout(headerOf("id", "q")).layout;
  Fields row(91, "2");
  row[0] = "CASE1";
  row[1] = "";
  row[2] = "NA";
  row[3] = ".";
  row[4] = "-9999";
  row[5] = " 3 ";
  row[6] = "2.5";
  row[7] = "skipped";
  row[8] = "5";
  MissingMarkers markers{{"skipped"}};
  RowReading reading = readTableRow(layout, row, markers);
  ASSERT_EQ(reading.error, "");
  EXPECT_EQ(reading.subject, "CASE1");
  for (int item = 1; item <= 4; ++item) EXPECT_EQ(reading.sheet[item], core::NULL_SCORE) << item;
  EXPECT_EQ(reading.sheet[5], 3.0f);
  EXPECT_EQ(reading.sheet[6], 2.5f);
  EXPECT_EQ(reading.sheet[7], core::NULL_SCORE);
  EXPECT_EQ(reading.sheet[8], 5.0f) << "the range is checked later";

  for (const char* bad : {"3X", "X", "1,5", "&H1F", "1 2", "skipped"}) {
    row[7] = bad;
    reading = readTableRow(layout, row, MissingMarkers{});
    EXPECT_EQ(reading.error, "item 7: \"" + std::string(bad) + "\" is not a number; not scored") << bad;
  }
  row.pop_back();
  EXPECT_EQ(readTableRow(layout, row, markers).error, "90 fields where the header has 91; not scored");
}

TEST(ReadTableRow, ADigitIsItsValueUnlessMissingNamesIt) {
  const TableLayout layout = *readTableLayout(headerOf("id", "q")).layout;
  Fields row(91, "2");
  for (int digit = 0; digit <= 9; ++digit) row[static_cast<std::size_t>(digit) + 1] = std::to_string(digit);
  RowReading reading = readTableRow(layout, row, MissingMarkers{});
  ASSERT_EQ(reading.error, "");
  for (int digit = 0; digit <= 9; ++digit) EXPECT_EQ(reading.sheet[digit + 1], static_cast<float>(digit)) << digit;
  reading = readTableRow(layout, row, MissingMarkers{{"9", "0"}});
  ASSERT_EQ(reading.error, "");
  EXPECT_EQ(reading.sheet[1], core::NULL_SCORE);
  EXPECT_EQ(reading.sheet[2], 1.0f);
  EXPECT_EQ(reading.sheet[10], core::NULL_SCORE);
  EXPECT_EQ(reading.sheet[11], 2.0f);
}

}  // namespace
}  // namespace batch

namespace batch {
namespace {

TEST(PlainNumberValue, GivesTheNumberRulesSingle) {
  // One digit takes a quick path, plain decimals another; both must agree with the rule.
  for (const char* text : {"0", "1", "4", "5", "9", " 3 ", "\t2", "-0", "+1", "2.5", "-9999", "04", "1e0", "1E1",
                           "0.30000000000000004", "123456789012345678", "3.4028236e38"}) {
    const std::string_view trimmed = trimmedField(text);
    const textio::NumberReading reading = textio::textToNumber(trimmed);
    ASSERT_EQ(reading.end, trimmed.size()) << text;
    const std::optional<float> value = plainNumberValue(text);
    EXPECT_EQ(value, textio::toSingle(reading.value)) << text;
    if (value) {
      EXPECT_EQ(std::signbit(*value), std::signbit(reading.value)) << text;  // "-0" is -0
    }
  }
  for (const char* other : {"", "X", "3X", "0x1", "inf", "NaN", "1,5", "--1"}) EXPECT_FALSE(plainNumberValue(other)) << other;
}

}  // namespace
}  // namespace batch
